# Cross-compiling for 64-bit little-endian POWER Linux (Debian ppc64el).
set(CLOCK12_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
