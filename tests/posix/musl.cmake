# The portable program with musl instead of glibc, for its tests: the host's
# g++ with the specs of Debian's musl-tools (what musl-gcc gives gcc), which
# put musl's headers, start-up and library in the place of glibc's. musl
# has no C++ library, and the portable program uses none: it is linked
# statically, so that nothing of libstdc++, which is built for glibc, is
# looked for at run time.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER g++)
set(musl_specs /usr/lib/x86_64-linux-musl/musl-gcc.specs)
set(CMAKE_CXX_FLAGS_INIT "-specs=${musl_specs} -fno-exceptions -fno-rtti")
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
