# The Windows zip: its files, its text in Windows form, the notice and
# copyright files for the toolchain's code linked in, and the wine tests on
# the clock12.exe unzipped from it.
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
# The notice that the Zope Public License asks to go with the program: the
# mingw-w64 runtime's start-up code is in every clock12.exe.
list(FILTER linked_packages INCLUDE REGEX "^mingw-w64-")
if(NOT linked_packages)
  message(FATAL_ERROR "${MAP} names no archive of the mingw-w64 runtime")
endif()
foreach(package IN LISTS linked_packages)
  file(READ "${ROOT}/COPYING.${package}.txt" copying)
  foreach(part "License: ZPL-2.1"
      "Redistributions in binary form must reproduce the accompanying"
      "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS")
    string(FIND "${copying}" "${part}" at)
    if(at LESS 0)
      message(FATAL_ERROR "COPYING.${package}.txt lacks \"${part}\"")
    endif()
  endforeach()
endforeach()

file(READ "${ROOT}/clock12.exe" magic LIMIT 2 HEX)
expect_equal("clock12.exe's first bytes" "${magic}" "4d5a")
run_suite("CLOCK12_EXE=${ROOT}/clock12.exe" ${WINDOWS_TESTS})
