# The Debian package: its fields, its files, lintian, and the end-to-end
# tests on the clock12 that dpkg -x unpacks from it.
#   -DDEB= -DDEB_ARCH= -DROOT= -DPOSIX_TESTS= -DVERSION= -DMAINTAINER=
#   -DGLIBC_VERSION= -DMAP= -DGLIBC_SOURCE= [-DLINTIAN=]
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
regex_quote("${GLIBC_VERSION}" glibc)

expect_glibc_and_its_source("${MAP}" "${GLIBC_VERSION}" "${GLIBC_SOURCE}")

expect_deb_fields(${DEB}
  "Package=clock12" "Version=${VERSION}" "Architecture=${DEB_ARCH}"
  "Maintainer=${MAINTAINER}" "Section=utils" "Priority=optional"
  "Built-Using=glibc (= ${GLIBC_VERSION})")
run(dpkg-deb --field ${DEB} Description)
if(NOT output MATCHES "^show the time of day[^\n]*\n .+")
  message(FATAL_ERROR "Description has no summary and long text: ${output}")
endif()
run(dpkg-deb --info ${DEB})
if(NOT output MATCHES " md5sums *\n")
  message(FATAL_ERROR "no md5sums in the control archive:\n${output}")
endif()

run(dpkg-deb --contents ${DEB})
string(REGEX MATCHALL "[^ \n]+[^/]\n" files "${output}")
string(REPLACE "\n" "" files "${files}")
expect_equal("the package's files" "${files}"
  "./usr/bin/clock12;./usr/share/doc/clock12/changelog.gz;./usr/share/doc/clock12/copyright;./usr/share/lintian/overrides/clock12;./usr/share/man/man1/clock12.1.gz")

file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
run(dpkg -x ${DEB} ${ROOT})
set(doc "${ROOT}/usr/share/doc/clock12")
file(STRINGS "${doc}/copyright" copyright)
list(GET copyright 0 format)
expect_equal("the copyright file's first line" "${format}"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
if(NOT "License: Expat" IN_LIST copyright)
  message(FATAL_ERROR "the copyright file names no licence")
endif()
# The glibc in the program: its own paragraph, the LGPL's paragraph as
# Debian's packages give it, and where glibc's source is; and the exception
# that libgcc, linked in too, is shipped under.
file(READ "${doc}/copyright" copyright)
foreach(expected
    "\nFiles: usr/bin/clock12\nCopyright: [^\n]*(\n [^\n]*)*\n [^\n]*Free Software Foundation[^\n]*\nLicense: Expat and LGPL-2\\.1\\+\n"
    "\nLicense: LGPL-2\\.1\\+\n( [^\n]*\n)*[^\n]*\"/usr/share/common-licenses/LGPL-2\\.1\"\\.\n"
    "glibc-source_${glibc}_all\\.deb"
    "clock12-${VERSION}\\.tar\\.gz"
    "libgcc[^.]*GCC Runtime Library[ \n]+Exception 3\\.1")
  if(NOT copyright MATCHES "${expected}")
    message(FATAL_ERROR "the copyright file lacks ${expected}:\n${copyright}")
  endif()
endforeach()
run(gzip -dc "${doc}/changelog.gz")
if(NOT output MATCHES "^clock12 \\(${VERSION}\\) ")
  message(FATAL_ERROR "the changelog does not start with ${VERSION}")
endif()
run(gzip -dc "${ROOT}/usr/share/man/man1/clock12.1.gz")
if(NOT output MATCHES "^\\.TH CLOCK12 1 ")
  message(FATAL_ERROR "the man page is not clock12(1)")
endif()

if(LINTIAN)
  # Every tag, to the pedantic ones, bar the one override in the package.
  run(${LINTIAN} --info --pedantic --fail-on error,warning,info,pedantic
    ${DEB})
  string(REGEX REPLACE "running with root privileges[^\n]*\n" "" tags
    "${output}")
  expect_equal("lintian's output" "${tags}" "")
endif()

run_suite("CLOCK12_BINARY=${ROOT}/usr/bin/clock12" ${POSIX_TESTS})
