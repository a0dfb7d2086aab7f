// DOS platform: the three operations as MS-DOS calls, inline, for Open Watcom.
//
// There is no run-time library to call into, and a call per character costs
// more bytes than the interrupt itself, so the DOS build force-includes this
// header into every file of the report (wpp -fi): each use of an operation
// compiles to its DOS call in place, and the report's own text stays as it is
// for every other build.
//
// report_time is the program's entry. DOS loads a .COM at offset 100h with
// every segment register on the program's one segment and SP at its top, and
// jumps to the first byte, where the link puts report_time. DOS promises
// nothing about the other registers or the direction flag, and the report
// relies on none of them.
#ifndef CLOCK12_PLATFORM_DOS_H
#define CLOCK12_PLATFORM_DOS_H

#include "platform/platform.h"
#include "report/decimal_writer.h"

// clang-format off
// A plain name for the linker to start at, instead of the mangled C++ one.
#pragma aux report_time "report_time" __aborts

// Get System Time (int 21h, AH 2Ch) gives CH hour, CL minute, DH second and
// DL hundredths. A four-byte TimeOfDay comes back in DX:AX with its first
// byte in AL, so each pair is turned round: hour and minute into AL and AH,
// second and hundredths into DL and DH.
#pragma aux read_clock = \
    "mov ah,2Ch"         \
    "int 21h"            \
    "xchg ax,cx"         \
    "xchg al,ah"         \
    "xchg dl,dh"         \
    __value [__ax __dx] __modify [__cx]

// Fast console output (int 29h) writes AL to the screen device, not to
// standard output, and reports nothing. Early DOS hands the character on to
// the BIOS teletype call without saving BX, so BX counts as lost.
#pragma aux write_console_char = \
    "int 29h"                    \
    __parm [__al] __modify [__bx]

// Terminate with return code (int 21h, AH 4Ch, AL the code) never comes back.
#pragma aux end_program = \
    "mov ah,4Ch"          \
    "int 21h"             \
    __parm [__al] __aborts
// clang-format on

#endif
