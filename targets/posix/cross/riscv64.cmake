# Cross-compiling for 64-bit RISC-V Linux, RV64GC (Debian riscv64).
set(CLOCK12_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
