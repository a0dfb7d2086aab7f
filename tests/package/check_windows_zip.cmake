# The Windows zip: its files, its text in Windows form, the notice and
# copyright file for the toolchain's part in the program (kernel32's import
# library, and nothing else), and the wine tests on the clock12.exe
# unzipped from it.
#   -DZIP= -DROOT= -DMAP= (clock12.exe's linker map) -DWINDOWS_TESTS=
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

linked_packages("${MAP}")
set(copyings "")
foreach(package IN LISTS linked_packages)
  list(APPEND copyings COPYING.${package}.txt)
endforeach()
expect_zip(${ZIP} ${ROOT}
  "clock12.exe;README.txt;LICENSE.txt;NOTICE.txt;${copyings}")
foreach(text README.txt LICENSE.txt NOTICE.txt)
  expect_dos_text("${ROOT}/${text}")
endforeach()

# Every package the map leads to, by name and exact version, with the files
# taken from it; and its copyright file whole, in Windows line ends.
file(READ "${ROOT}/NOTICE.txt" notice)
foreach(package IN LISTS linked_packages)
  list(JOIN ${package}_files ", " files)
  string(FIND "${notice}" "\n- ${package} ${${package}_version}:\n  ${files}\n"
    at)
  if(at LESS 0)
    message(FATAL_ERROR
      "NOTICE.txt does not name ${package} ${${package}_version} with ${files}")
  endif()
  expect_crlf("${ROOT}/COPYING.${package}.txt")
  file(READ "${${package}_copyright}" expected)
  file(READ "${ROOT}/COPYING.${package}.txt" copying)
  if(NOT copying STREQUAL expected)
    message(FATAL_ERROR "COPYING.${package}.txt is not ${package}'s copyright file")
  endif()
endforeach()
# No C run-time, no start files and no libgcc: of the toolchain, only the
# import library of kernel32, from mingw-w64, goes in.
file(STRINGS "${MAP}" taken REGEX "^(LOAD )?/")
foreach(line IN LISTS taken)
  if(line MATCHES "^LOAD /[^ ]*\\.o$" OR
     (line MATCHES "^/[^(]*\\.a\\(" AND NOT line MATCHES "/libkernel32\\.a\\("))
    message(FATAL_ERROR "clock12.exe holds more than kernel32's import library: ${line}")
  endif()
endforeach()
if(NOT linked_packages MATCHES "^mingw-w64-[^;]*-dev$")
  message(FATAL_ERROR "the import library comes from \"${linked_packages}\", not mingw-w64")
endif()

file(READ "${ROOT}/clock12.exe" magic LIMIT 2 HEX)
expect_equal("clock12.exe's first bytes" "${magic}" "4d5a")
run_suite("CLOCK12_EXE=${ROOT}/clock12.exe" ${WINDOWS_TESTS})
