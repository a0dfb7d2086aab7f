# Cross-compiling for 64-bit little-endian MIPS Linux, n64 (Debian
# mips64el).
set(CLOCK12_TRIPLE mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/mips64.cmake)
