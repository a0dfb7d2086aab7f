# Cross-compiling for 32-bit big-endian MIPS Linux, o32 (no Debian port:
# the Linux of routers). The little-endian toolchain file shares the flags
# below.
if(NOT CLOCK12_TRIPLE)
  set(CLOCK12_TRIPLE mips-linux-gnu)
  set(CMAKE_SYSTEM_PROCESSOR mips)
endif()
# MIPS32 release 1 (the build makes it plain code, not position
# independent, on every MIPS machine), with no MIPS16e: that extension is
# optional, and Debian mipsel's userland runs on 64-bit kernels and CPUs
# that lack it, where a jalx into it dies with SIGILL. Plain MIPS32 runs on
# every MIPS32 CPU from the 4Kc on, at 18 kB rather than 13.
set(CMAKE_CXX_FLAGS_INIT "-march=mips32")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
