# An RPM as Fedora's and openSUSE's tools see it: rpmlint, its header, its
# files, no library required; then installed with rpm into a scratch root,
# the clock12 installed there checked to be the tested one (run_linux_suite),
# and removed again, leaving no file behind.
#   -DRPM= -DRPM_ARCH= -DROOT= -DPOSIX_TESTS= -DVERSION= -DSUMMARY=
#   -DMAINTAINER= -DMAP= -DTESTED= -DSTRIP= -DSMOKE= -DRPMLINT= -DRPMLINTRC=
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

run(${RPMLINT} -r ${RPMLINTRC} ${RPM})
if(NOT output MATCHES "checked; 0 errors, ")
  message(FATAL_ERROR "rpmlint finds errors:\n${output}")
endif()
message(STATUS "rpmlint: ${output}")

foreach(check "NAME=clock12" "VERSION=${VERSION}" "RELEASE=1"
    "ARCH=${RPM_ARCH}" "LICENSE=MIT"
    "SUMMARY=${SUMMARY}" "PACKAGER=${MAINTAINER}")
  name_and_value("${check}" tag expected)
  run(rpm -qp --qf "%{${tag}}" ${RPM})
  expect_equal("${tag}" "${output}" "${expected}")
endforeach()
run(rpm -qp --changelog ${RPM})
if(NOT output MATCHES "^\\* [A-Z][a-z][a-z] [A-Z][a-z][a-z] [0-9][0-9] [0-9]+ [^\n]+ - ${VERSION}-1\n- ")
  message(FATAL_ERROR "the changelog does not start with ${VERSION}:\n${output}")
endif()

# A static program requires nothing but rpm's own features.
run(rpm -qp --requires ${RPM})
string(REGEX MATCHALL "[^\n]+" requires "${output}")
foreach(require IN LISTS requires)
  if(NOT require MATCHES "^rpmlib\\(")
    message(FATAL_ERROR "the RPM requires ${require}")
  endif()
endforeach()

# The files, each with its mark: the licences as %license, the README as
# %doc, the man page as documentation.
run(rpm -qp --qf "[%{FILEFLAGS:fflags} %{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]" ${RPM})
expect_equal("the RPM's files" "${output}" " -rwxr-xr-x root:root /usr/bin/clock12
d -rw-r--r-- root:root /usr/share/doc/clock12/README
l -rw-r--r-- root:root /usr/share/licenses/clock12/LICENSE
l -rw-r--r-- root:root /usr/share/licenses/clock12/NOTICE
d -rw-r--r-- root:root /usr/share/man/man1/clock12.1.gz
")

file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
# Debian's rpm keeps its database under HOME; the scratch root gets its own
# where Fedora's does.
set(rpm rpm --root "${ROOT}" --dbpath /var/lib/rpm)
run(${rpm} -i --nodeps --ignorearch --noscripts ${RPM})
run(${rpm} -q clock12)
expect_equal("the installed package" "${output}"
  "clock12-${VERSION}-1.${RPM_ARCH}\n")
file(READ "${ROOT}/usr/share/licenses/clock12/NOTICE" notice)
expect_linux_notice("NOTICE" "${notice}" "${MAP}")
run_linux_suite("${ROOT}/usr/bin/clock12")

run(${rpm} -e clock12)
file(GLOB_RECURSE left RELATIVE "${ROOT}" "${ROOT}/*")
list(FILTER left EXCLUDE REGEX "^var/lib/rpm/")
expect_equal("the files left after rpm -e" "${left}" "")
