# Cross-compiling for PA-RISC Linux, 32-bit (Debian hppa): PA-RISC 1.1,
# the compiler's default, which every PA-RISC machine that runs Linux has.
#
# Its program is over 16 KiB, by about 2.5 kB of code: the zone reader
# alone is 11.7 kB here, every instruction 4 bytes, its 64-bit numbers in
# register pairs and its multiplications through the FPU's registers.
# (PA-RISC's linker script starts the data on a page of its own, and pads
# the file to it; the program has no initialised data, so nothing pads it.)
#
# A call through a function pointer goes straight to it (`be,l` in
# %sr4's space), not by libgcc's $$dyncall: the kernel starts a process
# with %sr4 to %sr7 all naming its one space, and a static link with no
# shared library makes every function pointer the function's address.
set(CLOCK12_TRIPLE hppa-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR hppa)
set(CMAKE_CXX_FLAGS_INIT "-mfast-indirect-calls")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
