# A distribution's cross build: a toolchain file that names only the system,
# the machine and the compiler, with nothing of clock12's own, builds the
# program for that machine, and the program works there (under qemu-user),
# with the machine's end-to-end suite run on it.
#   -DARCH= -DTRIPLE= -DROOT= -DPOSIX_TESTS= [-DCLANG= -DSYSROOT=]
# With CLANG, the compiler is that clang for --target=TRIPLE, as a native
# build on the machine sees it: SYSROOT stands for the machine's own /usr,
# holding the kernel's headers alone, and lld for its linker; with no C
# library there, CMake's check of the compiler compiles without linking.
include(${CMAKE_CURRENT_LIST_DIR}/../package/run.cmake)

file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
if(CLANG)
  file(WRITE "${ROOT}/toolchain.cmake" "set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ARCH})
set(CMAKE_CXX_COMPILER ${CLANG})
set(CMAKE_CXX_COMPILER_TARGET ${TRIPLE})
set(CMAKE_SYSROOT ${SYSROOT})
set(CMAKE_EXE_LINKER_FLAGS_INIT -fuse-ld=lld)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
")
else()
  file(WRITE "${ROOT}/toolchain.cmake" "set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ARCH})
set(CMAKE_CXX_COMPILER ${TRIPLE}-g++)
")
endif()
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
unset(ENV{CI})
run(${CMAKE_COMMAND} -S "${source}" -B "${ROOT}/build"
  -DCMAKE_TOOLCHAIN_FILE=${ROOT}/toolchain.cmake -DCMAKE_BUILD_TYPE=Release
  -DBUILD_TESTING=OFF)
run(${CMAKE_COMMAND} --build "${ROOT}/build")
run_suite("CLOCK12_BINARY=${ROOT}/build/clock12" ${POSIX_TESTS})
