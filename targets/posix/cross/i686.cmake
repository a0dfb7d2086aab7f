# Cross-compiling for 32-bit x86 Linux (Debian i386).
set(CLOCK12_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
