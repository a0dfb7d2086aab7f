# Cross-compiling for PA-RISC Linux, 32-bit (Debian hppa): PA-RISC 1.1,
# the compiler's default, which every PA-RISC machine that runs Linux has.
#
# PA-RISC's linker starts the data on a page of its own, in the file as in
# memory, so that no page of the file is mapped at two addresses (the
# machine's caches want every mapping of a page at the same address, modulo
# 4 MiB). For 64 bytes of data, that is 3 kB of padding; -N (--omagic)
# instead loads code and data as one segment, writable, from one mapping.
set(CLOCK12_TRIPLE hppa-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR hppa)
set(CLOCK12_LINK_FLAGS -Wl,-N)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
