# Cross-compiling for Linux on another machine with Debian's cross compiler;
# the toolchain file of each machine names CLOCK12_TRIPLE and includes this.
#
# CLOCK12_GLIBC_DIR is the machine's newest glibc as tools/install-glibc
# unpacks it. Its headers come before the cross compiler's own, and -B and
# -L make the link take its crt*.o and libc.a: the cross compiler's own C
# library is built once per Debian release and misses its stable updates.
# Every link is static: the unpacked glibc's libc.so names the machine's
# own /lib, which is not here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${CLOCK12_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${CLOCK12_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CLOCK12_GLIBC_DIR)
if(NOT CLOCK12_GLIBC_DIR)
  message(FATAL_ERROR "CLOCK12_GLIBC_DIR: set it to the folder that "
    "tools/install-glibc unpacked this machine's glibc into")
endif()
set(CMAKE_CXX_FLAGS_INIT
  "-isystem ${CLOCK12_GLIBC_DIR}/include-machine -isystem ${CLOCK12_GLIBC_DIR}/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-static -B${CLOCK12_GLIBC_DIR}/lib/ -L${CLOCK12_GLIBC_DIR}/lib")
