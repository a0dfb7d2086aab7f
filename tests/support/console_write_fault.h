// Fault injection for console writes through a seccomp user notification:
// the child's write() calls to descriptors above standard error stop in the
// kernel until the test answers them.
#ifndef CLOCK12_TESTS_SUPPORT_CONSOLE_WRITE_FAULT_H
#define CLOCK12_TESTS_SUPPORT_CONSOLE_WRITE_FAULT_H

#include "tests/support/child_process.h"

// The seccomp architecture of the machine this code is built for: a
// native program's own calls, and those that qemu-user makes for an
// emulated one.
unsigned system_call_arch();

// In the child, before exec: installs the filter and returns the descriptor
// on which its writes are announced, or -1. Async-signal-safe.
int install_console_write_filter();

// Passes a descriptor to the other end of a Unix socket, and takes it there.
bool send_descriptor(int socket, int descriptor);
int receive_descriptor(int socket);

// In the parent: answers one announced write as `fault` says, counting in
// `writes_seen`. Returns false once the child has gone.
bool answer_console_write(int listener, const ConsoleWriteFault& fault,
                          int& writes_seen);

#endif
