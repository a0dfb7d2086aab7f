# The Windows zip: its files, its text in Windows form, and the wine tests on
# the clock12.exe unzipped from it.
#   -DZIP= -DROOT= -DWINDOWS_TESTS=
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

run(unzip -Z1 ${ZIP})
string(STRIP "${output}" names)
string(REPLACE "\n" ";" names "${names}")
expect_equal("the zip's files" "${names}" "clock12.exe;README.txt;LICENSE.txt")
run(unzip -Zs ${ZIP})
# One line per entry, each starting with its permissions.
string(REGEX MATCHALL "\n-[^\n]*" entries "${output}")
list(LENGTH entries count)
expect_equal("the number of entries" "${count}" "3")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES " def[NXFS] ")
    message(FATAL_ERROR "not deflated:${entry}")
  endif()
endforeach()

file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
run(unzip -q ${ZIP} -d ${ROOT})
expect_dos_text("${ROOT}/README.txt")
expect_dos_text("${ROOT}/LICENSE.txt")
file(READ "${ROOT}/clock12.exe" magic LIMIT 2 HEX)
expect_equal("clock12.exe's first bytes" "${magic}" "4d5a")
run_suite("CLOCK12_EXE=${ROOT}/clock12.exe" ${WINDOWS_TESTS})
