# Cross-compiling for SuperH SH-4 Linux, 32-bit little-endian (Debian sh4).
set(CLOCK12_TRIPLE sh4-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR sh4)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
