# Cross-compiling for Linux on another machine with Debian's cross compiler;
# the toolchain file of each machine names CLOCK12_TRIPLE and
# includes this. The program links no C library, so the cross
# compiler's own is used only by CMake's check of the compiler.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${CLOCK12_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${CLOCK12_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
