// The machine file for the compiler's own target, picked by the macros
// that the compiler predefines, so that a native build, a distribution's
// cross build and ours all take the same file without being told.
//
// A new machine adds one line here and its file beside this one. The
// build includes this header in a configure check, and a target that no
// line matches stops there with a message, not later in inline assembly.
#ifndef CLOCK12_PLATFORM_LINUX_MACHINE_H
#define CLOCK12_PLATFORM_LINUX_MACHINE_H

// x32 also defines __x86_64__, with 32-bit pointers: not this file's ABI.
#if defined(__x86_64__) && defined(__LP64__)
#include "platform/linux/x86_64.h"
#elif defined(__i386__)
#include "platform/linux/i686.h"
#elif defined(__aarch64__) && defined(__LP64__)
#include "platform/linux/aarch64.h"
#elif defined(__arm__) && defined(__ARM_EABI__)
#include "platform/linux/arm.h"
#elif defined(__powerpc__)
#include "platform/linux/powerpc.h"
#elif defined(__s390x__)
#include "platform/linux/s390x.h"
#elif defined(__riscv) && __riscv_xlen == 64
#include "platform/linux/riscv64.h"
#elif defined(__mips__) && _MIPS_SIM == _ABIO32
#include "platform/linux/mips.h"
#elif defined(__mips__) && _MIPS_SIM == _ABI64
#include "platform/linux/mips64.h"
#elif defined(__sh__)
#include "platform/linux/sh4.h"
#elif defined(__m68k__) && !defined(__mcoldfire__)
#include "platform/linux/m68k.h"
#elif defined(__sparc__) && defined(__arch64__)
#include "platform/linux/sparc64.h"
#elif defined(__alpha__)
#include "platform/linux/alpha.h"
#elif defined(__hppa__) && !defined(__LP64__)
#include "platform/linux/hppa.h"
// GCC and clang both say __loongarch_grlen; the ILP32 ABIs are not this
// file's.
#elif defined(__loongarch__) && __loongarch_grlen == 64 && defined(__LP64__)
#include "platform/linux/loongarch64.h"
#else
#error "no machine file for this target: configure with -DCLOCK12_PORTABLE=ON"
#endif

#endif
