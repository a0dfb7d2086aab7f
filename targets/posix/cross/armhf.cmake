# Cross-compiling for 32-bit ARM Linux, ARMv7 hard-float (Debian armhf).
set(CLOCK12_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
