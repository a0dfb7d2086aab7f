# From the host build, cross-builds clock12 for the other Linux machines with
# Debian's cross compilers, each linked as the x86-64 program is. For each
# machine in CLOCK12_CROSS_ARCHS it sets CLOCK12_CROSS_BINARY_<arch>, its
# _STRIP, and what packages and tests need to know of it: _NAME (Debian's
# name for the machine), _TARBALL (the tarball's), _MACHINE and _CLASS (its
# ELF header) and _EMULATOR (qemu-user, or empty where this kernel runs it).
#   arch | triple | Debian | tarball | ELF machine | ELF class | emulator
set(machines
  "aarch64|aarch64-linux-gnu|arm64|aarch64|EM_AARCH64|ELFCLASS64|qemu-aarch64-static"
  "armhf|arm-linux-gnueabihf|armhf|armhf|EM_ARM|ELFCLASS32|qemu-arm-static"
  "i686|i686-linux-gnu|i386|i686|EM_386|ELFCLASS32|")
set(CLOCK12_CROSS_ARCHS "")
set(missing "")
add_custom_target(clock12_cross)
foreach(row IN LISTS machines)
  string(REPLACE "|" ";" machine "${row}")
  list(GET machine 0 arch)
  list(GET machine 1 triple)
  find_program(CLOCK12_CXX_${arch} ${triple}-g++)
  find_program(CLOCK12_CROSS_STRIP_${arch} ${triple}-strip)
  if(NOT CLOCK12_CXX_${arch} OR NOT CLOCK12_CROSS_STRIP_${arch})
    list(APPEND missing ${triple}-g++)
    continue()
  endif()
  list(GET machine 2 CLOCK12_CROSS_NAME_${arch})
  list(GET machine 3 CLOCK12_CROSS_TARBALL_${arch})
  list(GET machine 4 CLOCK12_CROSS_MACHINE_${arch})
  list(GET machine 5 CLOCK12_CROSS_CLASS_${arch})
  list(GET machine 6 CLOCK12_CROSS_EMULATOR_${arch})
  set(dir ${CMAKE_BINARY_DIR}/linux-${arch})
  set(CLOCK12_CROSS_BINARY_${arch} ${dir}/clock12)
  clock12_cross_build(clock12_linux_${arch}
    ${PROJECT_SOURCE_DIR}/targets/posix/cross/${arch}.cmake ${dir} OFF
    ${CLOCK12_CROSS_BINARY_${arch}})
  add_dependencies(clock12_cross clock12_linux_${arch})
  list(APPEND CLOCK12_CROSS_ARCHS ${arch})
endforeach()
clock12_report_missing("clock12 for Linux on other machines" "${missing}")
