# Cross-compiling for 64-bit POWER Linux, big-endian, ELFv1 (Debian ppc64):
# the Power Mac G5 and POWER servers.
set(CLOCK12_TRIPLE powerpc64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
