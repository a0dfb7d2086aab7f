# Cross-compiling for IBM Z Linux, 64-bit and big-endian (Debian s390x).
set(CLOCK12_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
