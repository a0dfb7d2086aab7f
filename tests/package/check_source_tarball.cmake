# clock12's source tarball: it unpacks into one folder, holds no build tree,
# and, there, the README's build command builds a program that shows the
# time. The command is taken from the README in the tarball, and run as a
# user on a fresh machine would: without CI's strictness or the team's
# toolchain folders.
#   -DTARBALL= -DROOT= -DPOSIX_TESTS= -DVERSION=
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

run(tar --list --gzip --file ${TARBALL})
set(top clock12-${VERSION})
string(REGEX MATCHALL "[^\n]+" names "${output}")
foreach(name IN LISTS names)
  if(NOT name MATCHES "^${top}/" AND NOT name STREQUAL "${top}")
    message(FATAL_ERROR "${name} is outside ${top}/")
  endif()
  if(name MATCHES "^${top}/(build|\\.git)/")
    message(FATAL_ERROR "the source tarball holds ${name}")
  endif()
endforeach()
foreach(expected CMakeLists.txt README.md LICENSE report/time_report.cpp
    platform/linux.cpp platform/linux/x86_64.h zone/zone.cpp tools/test)
  if(NOT "${top}/${expected}" IN_LIST names)
    message(FATAL_ERROR "the source tarball lacks ${expected}")
  endif()
endforeach()

file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
run(tar --extract --gzip --file ${TARBALL} --directory ${ROOT})
set(tree "${ROOT}/${top}")
execute_process(COMMAND test -x "${tree}/tools/test" RESULT_VARIABLE result)
expect_equal("tools/test executable (test -x)" "${result}" "0")

file(READ "${tree}/README.md" readme)
if(NOT readme MATCHES "\n(cmake --preset release [^\n]*)\n")
  message(FATAL_ERROR "the README gives no build command")
endif()
set(command "${CMAKE_MATCH_1}")
message(STATUS "in ${tree}: ${command}")
execute_process(
  COMMAND env -u CI sh -c "${command}"
  WORKING_DIRECTORY "${tree}" RESULT_VARIABLE result
  OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${tree}/build/release/clock12")
  message(FATAL_ERROR "the README's build command failed (${result}):\n${output}")
endif()
run_suite("CLOCK12_BINARY=${tree}/build/release/clock12" ${POSIX_TESTS})
