# Cross-compiling for PA-RISC Linux, 32-bit (Debian hppa): PA-RISC 1.1,
# the compiler's default, which every PA-RISC machine that runs Linux has.
#
# Its program is the one over 16 KiB, by about 700 bytes: the zone reader
# alone is 11.7 kB here, every instruction 4 bytes, its 64-bit numbers in
# register pairs and its multiplications through the FPU's registers.
#
# PA-RISC's linker script starts the data on a page of its own, and the
# file is padded to it: for 64 bytes of data, 3 kB of nothing. -N
# (--omagic) loads code and data instead as one segment, writable, that
# begins in the file right after the headers.
#
# The code is scheduled for the PA-7100LC rather than the PA-8000, and some
# of -Os's passes are left out, which on PA-RISC, whose 64-bit numbers each
# take two registers, make more code than they save: 470 bytes together,
# measured. They change how the code is arranged, never what it does.
#
# A call through a function pointer goes straight to it (`be,l` in
# %sr4's space), not by libgcc's $$dyncall: the kernel starts a process
# with %sr4 to %sr7 all naming its one space, and a static link with no
# shared library makes every function pointer the function's address.
set(CLOCK12_TRIPLE hppa-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR hppa)
set(CMAKE_CXX_FLAGS_INIT "-mschedule=7100LC -fno-move-loop-invariants \
-fno-tree-forwprop -fno-forward-propagate -fno-tree-slsr -mfast-indirect-calls")
set(CLOCK12_LINK_FLAGS -Wl,-N)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
