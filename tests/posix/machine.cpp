// The machine whose program this copy of the suite tests, as the build
// defines it for this file alone.
#include <elf.h>

#include "tests/posix/clock12_run.h"

const SuiteMachine suite_machine{CLOCK12_BINARY,
                                 CLOCK12_EMULATOR,
                                 CLOCK12_QEMU,
                                 CLOCK12_OLDEST_CPUS,
                                 CLOCK12_BINARY_MACHINE,
                                 CLOCK12_BINARY_CLASS,
                                 CLOCK12_BINARY_ORDER,
                                 CLOCK12_BINARY_NATIVE != 0,
                                 CLOCK12_BINARY_STATIC != 0,
                                 CLOCK12_BINARY_FREESTANDING != 0,
                                 CLOCK12_ZONES_AGREED != 0};
