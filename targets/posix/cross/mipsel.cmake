# Cross-compiling for 32-bit little-endian MIPS Linux, o32 (Debian mipsel).
set(CLOCK12_TRIPLE mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/mips.cmake)
