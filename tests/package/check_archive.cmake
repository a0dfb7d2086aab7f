# Builds the release archive, checks that it holds the three programs and
# the README as built, unpacks it, and runs the end-to-end tests on the Linux
# program found there.
#   -DBUILD_DIR= -DARCHIVE= -DROOT= -DPOSIX_TESTS= -DVERSION=
#   -DCOM= -DEXE= -DREADME=
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

file(REMOVE "${ARCHIVE}")
run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target release_archive)
file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
run(${CMAKE_COMMAND} -E tar xf ${ARCHIVE} WORKING_DIRECTORY ${ROOT})

set(top "${ROOT}/clock12-${VERSION}")
file(GLOB unpacked RELATIVE "${top}" "${top}/*")
list(SORT unpacked)
set(expected "CLOCK12.COM;README.md;clock12;clock12.exe")
if(NOT unpacked STREQUAL expected)
  message(FATAL_ERROR "archive holds ${unpacked}, expected ${expected}")
endif()

foreach(pair "CLOCK12.COM=${COM}" "clock12.exe=${EXE}" "README.md=${README}")
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 built)
  file(SHA256 "${top}/${name}" packed_hash)
  file(SHA256 "${built}" built_hash)
  if(NOT packed_hash STREQUAL built_hash)
    message(FATAL_ERROR "${name} in the archive differs from ${built}")
  endif()
endforeach()
file(READ "${top}/clock12.exe" magic LIMIT 2 HEX)
if(NOT magic STREQUAL "4d5a")
  message(FATAL_ERROR "clock12.exe is not a Windows executable")
endif()

set(ENV{CLOCK12_BINARY} "${top}/clock12")
execute_process(COMMAND ${POSIX_TESTS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the archived clock12 failed its tests")
endif()
