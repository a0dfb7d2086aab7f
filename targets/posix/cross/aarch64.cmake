# Cross-compiling for 64-bit ARM Linux (Debian arm64, 64-bit Raspberry Pi OS).
set(CLOCK12_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
