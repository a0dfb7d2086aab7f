# Cross-compiling for PA-RISC Linux, 32-bit (Debian hppa): PA-RISC 1.1,
# the compiler's default, which every PA-RISC machine that runs Linux has.
set(CLOCK12_TRIPLE hppa-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR hppa)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
