# Cross-compiling for 64-bit SPARC Linux, V9 (Debian sparc64): UltraSPARC
# and every later SPARC.
set(CLOCK12_TRIPLE sparc64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR sparc64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
