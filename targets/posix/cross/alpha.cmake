# Cross-compiling for Alpha Linux (Debian alpha): the compiler's default
# CPU, the EV4 (21064), the first Alpha, which has no byte loads.
#
# The program is static and small, so its calls can be direct branches
# and its data reached in one gp-relative instruction (-msmall-text,
# -msmall-data). GCC gives every Alpha function an unwind table whatever
# the flags say; a program with no exceptions and no C library reads none,
# and alpha.ld drops them at the link, with the compiler's signature.
set(CLOCK12_TRIPLE alpha-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR alpha)
set(CMAKE_CXX_FLAGS_INIT "-msmall-text -msmall-data")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-T,${CMAKE_CURRENT_LIST_DIR}/alpha.ld")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
