# Cross-compiling for 32-bit POWER Linux, big-endian (Debian powerpc):
# Power Macs from the 603 on, G3 and G4 included.
set(CLOCK12_TRIPLE powerpc-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
