# Builds the Debian package with cpack, checks its metadata and contents,
# unpacks it into a scratch root with dpkg -x, and runs the end-to-end tests
# on the clock12 found there.
#   -DCPACK= -DCPACK_CONFIG= -DDEB= -DROOT= -DPOSIX_TESTS=
#   -DVERSION= -DMAINTAINER=
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

file(REMOVE "${DEB}")
run(${CPACK} --config ${CPACK_CONFIG})
if(NOT EXISTS "${DEB}")
  message(FATAL_ERROR "cpack made no ${DEB}:\n${output}")
endif()

foreach(check
    "Package=clock12" "Version=${VERSION}" "Architecture=amd64"
    "Maintainer=${MAINTAINER}" "Section=utils")
  string(REPLACE "=" ";" parts "${check}")
  list(GET parts 0 field)
  list(GET parts 1 expected)
  run(dpkg-deb --field ${DEB} ${field})
  string(STRIP "${output}" value)
  if(NOT value STREQUAL expected)
    message(FATAL_ERROR "${field} is \"${value}\", expected \"${expected}\"")
  endif()
endforeach()
run(dpkg-deb --field ${DEB} Description)
if(NOT output MATCHES "^show the time of day[^\n]*\n .+")
  message(FATAL_ERROR "Description has no summary and long text: ${output}")
endif()

# Exactly the program and its man page, nothing else.
run(dpkg-deb --contents ${DEB})
string(REGEX MATCHALL "[^ \n]+[^/]\n" files "${output}")
string(REPLACE "\n" "" files "${files}")
set(expected "./usr/bin/clock12;./usr/share/man/man1/clock12.1")
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "package holds ${files}, expected ${expected}")
endif()

file(REMOVE_RECURSE "${ROOT}")
run(dpkg -x ${DEB} ${ROOT})
set(ENV{CLOCK12_BINARY} "${ROOT}/usr/bin/clock12")
execute_process(COMMAND ${POSIX_TESTS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the unpacked clock12 failed its tests")
endif()
