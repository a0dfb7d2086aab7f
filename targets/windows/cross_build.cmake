# From the host build, cross-builds clock12.exe for 64-bit and 32-bit
# Windows (and, with tests on, the report's tests) with mingw-w64. For each
# machine in CLOCK12_WINDOWS_ARCHS it sets CLOCK12_EXE_<arch>,
# CLOCK12_EXE_MAP_<arch> (its linker map),
# CLOCK12_WINDOWS_REPORT_TESTS_<arch> and CLOCK12_PE_MACHINE_<arch> (the
# machine in its PE header), and makes the target clock12_windows_<arch>.
#   arch | triple | PE machine
set(machines
  "x64|x86_64-w64-mingw32|0x8664"
  "x86|i686-w64-mingw32|0x14c")
set(CLOCK12_WINDOWS_ARCHS "")
set(missing "")
foreach(row IN LISTS machines)
  string(REPLACE "|" ";" machine "${row}")
  list(GET machine 0 arch)
  list(GET machine 1 triple)
  list(GET machine 2 CLOCK12_PE_MACHINE_${arch})
  find_program(CLOCK12_MINGW_CXX_${arch} ${triple}-g++-posix)
  if(NOT CLOCK12_MINGW_CXX_${arch})
    list(APPEND missing "${arch} (${triple}-g++-posix)")
    continue()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/windows-${arch})
  set(CLOCK12_EXE_${arch} ${dir}/clock12.exe)
  set(CLOCK12_EXE_MAP_${arch} ${dir}/clock12.map)
  set(CLOCK12_WINDOWS_REPORT_TESTS_${arch}
    ${dir}/tests/clock12_report_tests.exe)
  clock12_cross_build(clock12_windows_${arch}
    ${PROJECT_SOURCE_DIR}/targets/windows/mingw-w64-${arch}.cmake ${dir}
    ${BUILD_TESTING} BYPRODUCTS ${CLOCK12_EXE_${arch}}
    ${CLOCK12_EXE_MAP_${arch}} ${CLOCK12_WINDOWS_REPORT_TESTS_${arch}})
  list(APPEND CLOCK12_WINDOWS_ARCHS ${arch})
endforeach()
clock12_report_missing("clock12.exe for these machines" "${missing}")
