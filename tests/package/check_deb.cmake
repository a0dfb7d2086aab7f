# The Debian package: its fields, its files, lintian, and the clock12 that
# dpkg -x unpacks from it, which must be the tested one (run_linux_suite).
#   -DDEB= -DDEB_ARCH= -DROOT= -DPOSIX_TESTS= -DVERSION= -DMAINTAINER=
#   -DMAP= -DTESTED= -DSTRIP= -DSMOKE= [-DLINTIAN=]
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

expect_deb_fields(${DEB}
  "Package=clock12" "Version=${VERSION}" "Architecture=${DEB_ARCH}"
  "Maintainer=${MAINTAINER}" "Section=utils" "Priority=optional"
  "Built-Using=")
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
# What is in the program, as its map says, and where its source is.
file(READ "${doc}/copyright" copyright)
expect_linux_notice("the copyright file" "${copyright}" "${MAP}")
if(NOT copyright MATCHES "\nSource: clock12-${VERSION}\\.tar\\.gz")
  message(FATAL_ERROR "the copyright file names no source:\n${copyright}")
endif()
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

run_linux_suite("${ROOT}/usr/bin/clock12")
