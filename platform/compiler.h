// What the core's two compilers spell differently: g++ (C++20) for Linux,
// Windows and the tests, and Open Watcom's older C++ for DOS.
#ifndef CLOCK12_PLATFORM_COMPILER_H
#define CLOCK12_PLATFORM_COMPILER_H

// A function that never returns to its caller. Open Watcom knows no
// attributes at all, but takes Microsoft's spelling of this one.
#ifdef __WATCOMC__
#define CLOCK12_NORETURN __declspec(noreturn)
#else
#define CLOCK12_NORETURN [[noreturn]]
#endif

#endif
