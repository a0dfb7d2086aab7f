# Cross-compiling for 64-bit LoongArch Linux, LP64D (Debian loong64), with
# Debian's clang and lld of the version that its row in
# targets/posix/machines names: Debian 12 has no GCC and no C library for
# it, and the program needs neither. The build gives CLOCK12_LLVM_SUFFIX,
# that version as the tools' names end ("-19"), and CLOCK12_KERNEL_HEADERS,
# a system root with the kernel's UAPI headers, made from linux-source-6.12
# (targets/posix/kernel_headers.cmake).
#
# The program is built for the base ISA, without the LSX vector unit that
# clang's default CPU has: targets/posix/CMakeLists.txt says -mno-lsx for
# every LoongArch build, a native one too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR loongarch64)
set(CMAKE_CXX_COMPILER clang++${CLOCK12_LLVM_SUFFIX})
set(CMAKE_CXX_COMPILER_TARGET loongarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_AR llvm-ar${CLOCK12_LLVM_SUFFIX})
set(CMAKE_RANLIB llvm-ranlib${CLOCK12_LLVM_SUFFIX})
set(CMAKE_STRIP llvm-strip${CLOCK12_LLVM_SUFFIX})
# There is no C library to link CMake's check of the compiler with.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CLOCK12_LLVM_SUFFIX
  CLOCK12_KERNEL_HEADERS)
set(CMAKE_SYSROOT ${CLOCK12_KERNEL_HEADERS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
