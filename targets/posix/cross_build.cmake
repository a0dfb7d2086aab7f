# The Linux programs: the host's (x86-64) and, from the host build, one
# cross build for each machine in targets/posix/machines, made with
# Debian's cross compiler.
#
# CLOCK12_LINUX_PROGRAMS lists them by arch; for each it sets what the
# packages, the tests and the benchmark need to know of it:
#   CLOCK12_LINUX_<arch>_BINARY, _TARGET (that builds it), _STRIP,
#   _MAP (the linker's map of it, which names every file it took code from),
#   _DEBIANS (the Debian architectures whose .deb carries it; none for
#   "-" in the table), _TARBALL,
#   _MACHINE, _CLASS and _ORDER (its ELF header), _EMULATOR (qemu-user to run it,
#   empty where this kernel runs it), _QEMU and _CPUS (qemu-user and its
#   -cpu names for its oldest CPUs).
set(CLOCK12_LINUX_PROGRAMS x86_64)
set(CLOCK12_LINUX_x86_64_BINARY $<TARGET_FILE:clock12>)
set(CLOCK12_LINUX_x86_64_TARGET clock12)
set(CLOCK12_LINUX_x86_64_STRIP ${CMAKE_STRIP})
set(CLOCK12_LINUX_x86_64_MAP ${CMAKE_BINARY_DIR}/clock12.map)
set(CLOCK12_LINUX_x86_64_DEBIANS amd64)
set(CLOCK12_LINUX_x86_64_TARBALL x86_64)
set(CLOCK12_LINUX_x86_64_MACHINE EM_X86_64)
set(CLOCK12_LINUX_x86_64_CLASS ELFCLASS64)
set(CLOCK12_LINUX_x86_64_ORDER ELFDATA2LSB)
set(CLOCK12_LINUX_x86_64_EMULATOR "")
set(CLOCK12_LINUX_x86_64_QEMU qemu-x86_64-static)
set(CLOCK12_LINUX_x86_64_CPUS qemu64)

if(NOT CLOCK12_LINUX_CROSS)
  return()
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/targets/posix/machines rows
  REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/targets/posix/machines)
set(missing "")
add_custom_target(clock12_cross)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "[ \t]+" ";" machine "${row}")
  list(GET machine 0 arch)
  list(GET machine 1 triple)
  find_program(CLOCK12_CXX_${arch} ${triple}-g++)
  find_program(CLOCK12_LINUX_${arch}_STRIP ${triple}-strip)
  if(NOT CLOCK12_CXX_${arch} OR NOT CLOCK12_LINUX_${arch}_STRIP)
    list(APPEND missing "${arch} (${triple}-g++)")
    continue()
  endif()
  list(GET machine 2 debians)
  # "-": Debian has no port for it, so it ships as a tarball alone.
  if(debians STREQUAL "-")
    set(debians "")
  endif()
  string(REPLACE "," ";" CLOCK12_LINUX_${arch}_DEBIANS "${debians}")
  list(GET machine 3 CLOCK12_LINUX_${arch}_TARBALL)
  list(GET machine 4 CLOCK12_LINUX_${arch}_MACHINE)
  list(GET machine 5 CLOCK12_LINUX_${arch}_CLASS)
  list(GET machine 6 CLOCK12_LINUX_${arch}_ORDER)
  list(GET machine 7 qemu)
  list(GET machine 8 cpus)
  string(REPLACE "," ";" CLOCK12_LINUX_${arch}_CPUS "${cpus}")
  if(qemu MATCHES "^native:(.*)")
    set(CLOCK12_LINUX_${arch}_EMULATOR "")
    set(CLOCK12_LINUX_${arch}_QEMU ${CMAKE_MATCH_1})
  else()
    set(CLOCK12_LINUX_${arch}_EMULATOR ${qemu})
    set(CLOCK12_LINUX_${arch}_QEMU ${qemu})
  endif()
  set(dir ${CMAKE_BINARY_DIR}/linux-${arch})
  set(CLOCK12_LINUX_${arch}_BINARY ${dir}/clock12)
  set(CLOCK12_LINUX_${arch}_MAP ${dir}/clock12.map)
  set(CLOCK12_LINUX_${arch}_TARGET clock12_linux_${arch})
  clock12_cross_build(clock12_linux_${arch}
    ${PROJECT_SOURCE_DIR}/targets/posix/cross/${arch}.cmake ${dir} OFF
    BYPRODUCTS ${CLOCK12_LINUX_${arch}_BINARY} ${CLOCK12_LINUX_${arch}_MAP})
  add_dependencies(clock12_cross clock12_linux_${arch})
  list(APPEND CLOCK12_LINUX_PROGRAMS ${arch})
endforeach()
clock12_report_missing("clock12 for Linux on other machines" "${missing}")
