# The Linux programs: the host's (built natively for whatever machine its
# compiler targets) and, from the host build, one cross build for each
# other machine in targets/posix/machines, made with Debian's cross
# compiler.
#
# CLOCK12_LINUX_PROGRAMS lists them by arch, the host's first; for each it
# sets what the packages, the tests and the benchmark need to know of it:
#   CLOCK12_LINUX_<arch>_BINARY, _TARGET (that builds it), _STRIP,
#   _CALL_PROBE (the kernel suite's call probe, built as the program is),
#   _MAP (the linker's map of it, which names every file it took code from),
#   _DEBIANS (the Debian architectures whose .deb carries it; none for
#   "-" in the table), _TARBALL,
#   _MACHINE, _CLASS and _ORDER (its ELF header; "native" for the host's,
#   whose header is the test's own), _EMULATOR (qemu-user to run it,
#   empty where this kernel runs it), _QEMU and _CPUS (qemu-user and its
#   -cpu names for its oldest CPUs), and for the others _TRIPLE (their
#   compiler's prefix or target), _CXX (the compiler) and _SYSROOT (where
#   the build made the kernel's headers for a compiler that brings none;
#   empty for the others).
file(STRINGS ${PROJECT_SOURCE_DIR}/targets/posix/machines rows
  REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/targets/posix/machines)

# The host's machine by the build's name for it: x86-64, which has no row,
# or the row whose arch the processor's name starts with (armv7l is arm,
# i686 is i686).
set(host ${CMAKE_SYSTEM_PROCESSOR})
if(host MATCHES "^(x86_64|amd64|AMD64)$")
  set(host x86_64)
elseif(host MATCHES "^(arm64|ARM64)$")
  set(host aarch64)
elseif(host MATCHES "^i[3-6]86$")
  set(host i686)
endif()
set(host_row "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "[ \t]+" ";" machine "${row}")
  list(GET machine 0 arch)
  if(host STREQUAL arch OR (host MATCHES "^arm" AND arch STREQUAL "arm"))
    set(host ${arch})
    set(host_row ${machine})
  endif()
endforeach()
set(CLOCK12_LINUX_HOST ${host})
set(CLOCK12_LINUX_PROGRAMS ${host})
set(CLOCK12_LINUX_${host}_BINARY $<TARGET_FILE:clock12>)
set(CLOCK12_LINUX_${host}_CALL_PROBE "")
if(TARGET clock12_call_probe)
  set(CLOCK12_LINUX_${host}_CALL_PROBE $<TARGET_FILE:clock12_call_probe>)
endif()
set(CLOCK12_LINUX_${host}_TARGET clock12)
set(CLOCK12_LINUX_${host}_STRIP ${CMAKE_STRIP})
set(CLOCK12_LINUX_${host}_MAP ${CMAKE_BINARY_DIR}/clock12.map)
set(CLOCK12_LINUX_${host}_MACHINE native)
set(CLOCK12_LINUX_${host}_CLASS native)
set(CLOCK12_LINUX_${host}_ORDER native)
set(CLOCK12_LINUX_${host}_EMULATOR "")
if(host_row)
  list(GET host_row 2 debians)
  string(REPLACE "," ";" CLOCK12_LINUX_${host}_DEBIANS "${debians}")
  list(GET host_row 3 CLOCK12_LINUX_${host}_TARBALL)
  list(GET host_row 7 qemu)
  string(REGEX REPLACE "^native:" "" CLOCK12_LINUX_${host}_QEMU "${qemu}")
  list(GET host_row 8 cpus)
  string(REPLACE "," ";" CLOCK12_LINUX_${host}_CPUS "${cpus}")
elseif(host STREQUAL "x86_64")
  set(CLOCK12_LINUX_x86_64_DEBIANS amd64)
  set(CLOCK12_LINUX_x86_64_TARBALL x86_64)
  set(CLOCK12_LINUX_x86_64_QEMU qemu-x86_64-static)
  set(CLOCK12_LINUX_x86_64_CPUS qemu64)
else()
  # A machine that is built here natively but not shipped: its tests run,
  # with no oldest CPU to try.
  set(CLOCK12_LINUX_${host}_DEBIANS "")
  set(CLOCK12_LINUX_${host}_TARBALL ${host})
  set(CLOCK12_LINUX_${host}_QEMU "")
  set(CLOCK12_LINUX_${host}_CPUS -)
endif()

if(NOT CLOCK12_LINUX_CROSS)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/kernel_headers.cmake)
set(missing "")
add_custom_target(clock12_cross)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "[ \t]+" ";" machine "${row}")
  list(GET machine 0 arch)
  list(GET machine 1 triple)
  if(arch STREQUAL host)
    continue()
  endif()
  set(cross_args "")
  set(CLOCK12_LINUX_${arch}_SYSROOT "")
  if(triple MATCHES "^clang(-[0-9]+):(.+)$")
    # Debian's clang, lld and llvm of that version, and the kernel's
    # headers made from its source: Debian has no GCC for the machine, and
    # so no linux-libc-dev either.
    set(suffix ${CMAKE_MATCH_1})
    set(triple ${CMAKE_MATCH_2})
    set(needed "")
    find_program(CLOCK12_CXX_${arch} clang++${suffix})
    find_program(CLOCK12_LLD${suffix} ld.lld${suffix})
    find_program(CLOCK12_LINUX_${arch}_STRIP llvm-strip${suffix})
    find_program(CLOCK12_LLVM_AR${suffix} llvm-ar${suffix})
    foreach(tool CLOCK12_CXX_${arch}:clang${suffix}
        CLOCK12_LLD${suffix}:lld${suffix}
        CLOCK12_LINUX_${arch}_STRIP:llvm${suffix}
        CLOCK12_LLVM_AR${suffix}:llvm${suffix})
      string(REPLACE ":" ";" tool ${tool})
      list(GET tool 0 variable)
      list(GET tool 1 package)
      if(NOT ${variable})
        list(APPEND needed ${package})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES needed)
    if(NOT needed)
      clock12_kernel_headers(${arch} CLOCK12_LINUX_${arch}_SYSROOT)
      if(NOT CLOCK12_LINUX_${arch}_SYSROOT)
        list(APPEND needed "${CLOCK12_KERNEL_HEADERS_MISSING}")
      endif()
    endif()
    if(needed)
      list(JOIN needed ", " needed)
      list(APPEND missing "${arch} (${needed})")
      continue()
    endif()
    set(cross_args -DCLOCK12_KERNEL_HEADERS=${CLOCK12_LINUX_${arch}_SYSROOT}
      -DCLOCK12_LLVM_SUFFIX=${suffix})
  else()
    find_program(CLOCK12_CXX_${arch} ${triple}-g++)
    find_program(CLOCK12_LINUX_${arch}_STRIP ${triple}-strip)
    if(NOT CLOCK12_CXX_${arch} OR NOT CLOCK12_LINUX_${arch}_STRIP)
      list(APPEND missing "${arch} (${triple}-g++)")
      continue()
    endif()
  endif()
  set(CLOCK12_LINUX_${arch}_TRIPLE ${triple})
  set(CLOCK12_LINUX_${arch}_CXX ${CLOCK12_CXX_${arch}})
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
  set(CLOCK12_LINUX_${arch}_CALL_PROBE ${dir}/clock12_call_probe)
  set(CLOCK12_LINUX_${arch}_TARGET clock12_linux_${arch})
  clock12_cross_build(clock12_linux_${arch}
    ${PROJECT_SOURCE_DIR}/targets/posix/cross/${arch}.cmake ${dir} OFF
    CMAKE_ARGS ${cross_args}
    BYPRODUCTS ${CLOCK12_LINUX_${arch}_BINARY} ${CLOCK12_LINUX_${arch}_MAP}
      ${CLOCK12_LINUX_${arch}_CALL_PROBE})
  add_dependencies(clock12_cross clock12_linux_${arch})
  list(APPEND CLOCK12_LINUX_PROGRAMS ${arch})
endforeach()
clock12_report_missing("clock12 for Linux on other machines" "${missing}")
