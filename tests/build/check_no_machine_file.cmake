# A target with no machine file (loongarch64, say, for which Debian has no
# compiler here): its configure stops with a message that names the
# portable build, not later with an error in inline assembly, and with
# -DCLOCK12_PORTABLE=ON it configures. The host's compiler stands in for
# such a target with its own machine's macros taken away.
#   -DROOT=
include(${CMAKE_CURRENT_LIST_DIR}/../package/run.cmake)

get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
file(REMOVE_RECURSE "${ROOT}")
set(configure ${CMAKE_COMMAND} -S "${source}" -B "${ROOT}" -DBUILD_TESTING=OFF
  -DCLOCK12_NATIVE_ONLY=ON
  "-DCMAKE_CXX_FLAGS=-U__x86_64__ -U__i386__ -U__aarch64__ -U__arm__ -U__powerpc64__ -U__s390x__ -U__riscv")
execute_process(COMMAND ${configure} RESULT_VARIABLE result
  OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "configured with no machine file:\n${output}")
endif()
string(REGEX REPLACE "[ \n]+" " " output "${output}")
if(NOT output MATCHES "no machine file for this target .*-DCLOCK12_PORTABLE=ON")
  message(FATAL_ERROR "the configure's message names no portable build:\n${output}")
endif()
file(REMOVE_RECURSE "${ROOT}")
run(${configure} -DCLOCK12_PORTABLE=ON)
