# Cross-compiling for 64-bit big-endian MIPS Linux, n64 (no Debian port:
# Cavium Octeon and other MIPS64 boards). The little-endian toolchain file
# shares the flags below.
if(NOT CLOCK12_TRIPLE)
  set(CLOCK12_TRIPLE mips64-linux-gnuabi64)
  set(CMAKE_SYSTEM_PROCESSOR mips64)
endif()
# MIPS III (the build makes it plain code, not position independent, on
# every MIPS machine): every 64-bit MIPS CPU
# runs it, from the R4000 and the Loongson 2F on, for 160 bytes more than
# MIPS64 release 2 would take.
set(CMAKE_CXX_FLAGS_INIT "-march=mips3")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
