# Cross-compiling for 32-bit big-endian MIPS Linux, o32 (no Debian port:
# the Linux of routers). The little-endian toolchain file shares the flags
# below.
if(NOT CLOCK12_TRIPLE)
  set(CLOCK12_TRIPLE mips-linux-gnu)
  set(CMAKE_SYSTEM_PROCESSOR mips)
endif()
# MIPS32 release 1 (the build makes it plain code, not position
# independent, on every MIPS machine). The report and the zone reader,
# which hold no assembly, are MIPS16e, a third smaller, which keeps the
# program under 16 KiB; the linker turns calls between the two into jalx. Every MIPS32 CPU with MIPS16e runs it, from the 4Km on;
# the 4Kc, which lacks it, does not.
set(CMAKE_CXX_FLAGS_INIT "-march=mips32")
set(CLOCK12_CORE_FLAGS -mips16)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
