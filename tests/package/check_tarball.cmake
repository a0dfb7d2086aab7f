# The Linux tarball: its files in their folder, and the clock12 unpacked
# from it, which must be the tested one (run_linux_suite).
#   -DTARBALL= -DROOT= -DPOSIX_TESTS= -DVERSION= -DMAP= -DTESTED= -DSTRIP=
#   -DSMOKE=
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

run(tar --list --verbose --gzip --file ${TARBALL})
string(REGEX MATCHALL "[^ \n]+\n" names "${output}")
string(REPLACE "\n" "" names "${names}")
set(top clock12-${VERSION})
expect_equal("the tarball's files" "${names}"
  "${top}/;${top}/LICENSE;${top}/NOTICE;${top}/README;${top}/clock12;${top}/clock12.1")
if(NOT output MATCHES "-rwxr-xr-x 0/0 [^\n]* ${top}/clock12\n")
  message(FATAL_ERROR "clock12 is not an executable owned by 0/0:\n${output}")
endif()

file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
run(tar --extract --gzip --file ${TARBALL} --directory ${ROOT})
file(STRINGS "${ROOT}/${top}/LICENSE" licence LIMIT_COUNT 1)
expect_equal("LICENSE's first line" "${licence}" "MIT License")
file(READ "${ROOT}/${top}/NOTICE" notice)
expect_linux_notice("NOTICE" "${notice}" "${MAP}")
if(NOT notice MATCHES "clock12-${VERSION}\\.tar\\.gz")
  message(FATAL_ERROR "NOTICE names no source: ${notice}")
endif()
file(READ "${ROOT}/${top}/README" readme)
if(NOT readme MATCHES "\n    cp clock12 ")
  message(FATAL_ERROR "the README does not say how to install clock12")
endif()
run_linux_suite("${ROOT}/${top}/clock12")
