# The Windows zip: its files, its text in Windows form, and the wine tests on
# the clock12.exe unzipped from it.
#   -DZIP= -DROOT= -DWINDOWS_TESTS=
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

expect_zip(${ZIP} ${ROOT} "clock12.exe;README.txt;LICENSE.txt")
expect_dos_text("${ROOT}/README.txt")
expect_dos_text("${ROOT}/LICENSE.txt")
file(READ "${ROOT}/clock12.exe" magic LIMIT 2 HEX)
expect_equal("clock12.exe's first bytes" "${magic}" "4d5a")
run_suite("CLOCK12_EXE=${ROOT}/clock12.exe" ${WINDOWS_TESTS})
