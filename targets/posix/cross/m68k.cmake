# Cross-compiling for Motorola 68k Linux, 68020 and later (Debian m68k):
# the compiler's default CPU, the oldest that Linux with an MMU runs on.
set(CLOCK12_TRIPLE m68k-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR m68k)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
