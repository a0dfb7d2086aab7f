# Cross-compiling for 32-bit ARM Linux, ARMv5TE soft-float (Debian armel).
# The program is static, so the float ABI of the system it runs on does not
# matter: the same file serves armel and armhf, and ARMv5TE code runs on
# every ARM board from the ARM926 on, the Raspberry Pi 1 and Zero included.
set(CLOCK12_TRIPLE arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -marm")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
