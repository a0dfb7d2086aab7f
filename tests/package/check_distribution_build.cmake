# clock12's source tarball built as a distribution builds it: unpacked
# where nothing else is, configured, built and installed with DESTDIR with
# the distribution's own compiler and linker flags in the environment, as
# its package tools export them. Then the installed files are compared with
# the .deb's, and the host's end-to-end suite runs on the installed program.
#   -DTARBALL= -DROOT= -DVERSION= -DDISTRIBUTION= -DDEB= -DPOSIX_TESTS=
#   -DSTRIP= -DMAX_JOBS= [-DNINJA=]
# MAX_JOBS caps the build's and the tests' jobs, which are otherwise as
# many as the processors this script may use.
# DISTRIBUTION is one of:
#   debian  dpkg-buildflags with hardening=+all, every option at its default
#           (cross builds, Windows and all) but the tests: what a user of
#           the tarball gets, with Debian's flags leaking nowhere they must
#           not;
#   ubuntu  dpkg-buildflags with hardening=+all optimize=+lto, and the
#           packagers' commands of CONTRIBUTING (the native program alone),
#           without its tests, which the Fedora build runs;
#   fedora  Fedora's optflags and its linker flags, the packagers' commands
#           with the native program's own tests, run with no terminal;
#   ninja   a CMake user's build with Ninja (NINJA, the program): no flags,
#           -G Ninja and a Release build, every other option at its default,
#           tests, cross builds and Windows included, and the release files
#           first: its program must be the .deb's, byte for byte, which
#           Makefiles or Ninja built.
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

usable_processors(jobs)
if(jobs GREATER MAX_JOBS)
  set(jobs ${MAX_JOBS})
endif()

set(top clock12-${VERSION})
file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
run(tar --extract --gzip --file ${TARBALL} --directory ${ROOT})
set(tree "${ROOT}/${top}")
set(build "${ROOT}/build")
set(destdir "${ROOT}/installed")

# The flags, in the environment, as the distribution's build tools set them.
# debhelper gives CMake CPPFLAGS inside CFLAGS and CXXFLAGS.
set(flags CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
if(DISTRIBUTION STREQUAL "debian" OR DISTRIBUTION STREQUAL "ubuntu")
  if(DISTRIBUTION STREQUAL "debian")
    set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
  else()
    set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all optimize=+lto")
  endif()
  foreach(flag IN LISTS flags)
    run(dpkg-buildflags --get ${flag})
    string(STRIP "${output}" ${flag})
  endforeach()
  string(PREPEND CFLAGS "${CPPFLAGS} ")
  string(PREPEND CXXFLAGS "${CPPFLAGS} ")
  set(build_type None)
elseif(DISTRIBUTION STREQUAL "fedora")
  # %{optflags} and %{build_ldflags} of Fedora's redhat-rpm-config for
  # x86_64, bar its specs files, which Debian's GCC does not have.
  set(CFLAGS "-O2 -flto=auto -ffat-lto-objects -fexceptions -g -grecord-gcc-switches -pipe -Wall -Werror=format-security -Wp,-D_FORTIFY_SOURCE=2 -Wp,-D_GLIBCXX_ASSERTIONS -fstack-protector-strong -m64 -mtune=generic -fasynchronous-unwind-tables -fstack-clash-protection -fcf-protection")
  set(CXXFLAGS "${CFLAGS}")
  set(CPPFLAGS "")
  set(LDFLAGS "-Wl,-z,relro -Wl,-z,now")
  set(build_type "")
elseif(DISTRIBUTION STREQUAL "ninja")
  foreach(flag IN LISTS flags)
    set(${flag} "")
  endforeach()
  set(build_type Release)
else()
  message(FATAL_ERROR "no such distribution: ${DISTRIBUTION}")
endif()
foreach(flag IN LISTS flags)
  message(STATUS "${DISTRIBUTION}: ${flag}=${${flag}}")
  set(ENV{${flag}} "${${flag}}")
endforeach()
# Each build takes the generator that it is given, or else the
# environment's (CMAKE_GENERATOR), as CMake users' builds do.
set(generator "")
if(DISTRIBUTION STREQUAL "ninja")
  set(generator -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA})
endif()

# As a build daemon runs it: no CI strictness, and (for the packagers'
# commands) no terminal at all.
unset(ENV{CI})
set(configure ${generator} -S "${tree}" -B "${build}"
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=${build_type})
if(DISTRIBUTION STREQUAL "debian")
  list(APPEND configure -DBUILD_TESTING=OFF)
elseif(DISTRIBUTION STREQUAL "ubuntu")
  list(APPEND configure -DCLOCK12_NATIVE_ONLY=ON -DBUILD_TESTING=OFF)
elseif(DISTRIBUTION STREQUAL "fedora")
  list(APPEND configure -DCLOCK12_NATIVE_ONLY=ON -DCLOCK12_FUZZ_SECONDS=5)
endif()
run(${CMAKE_COMMAND} ${configure})
if(DISTRIBUTION STREQUAL "ninja")
  # The release files first, as CONTRIBUTING's release command builds them
  # in a fresh tree, where nothing is built yet that their rules read.
  run(${CMAKE_COMMAND} --build "${build}" -j ${jobs} --target release_files)
endif()
run(${CMAKE_COMMAND} --build "${build}" -j ${jobs})
if(DISTRIBUTION STREQUAL "fedora")
  # setsid: a session of its own, with no controlling terminal.
  execute_process(COMMAND setsid -w ${CMAKE_CTEST_COMMAND} --test-dir
    "${build}" -j ${jobs} --output-on-failure
    INPUT_FILE /dev/null RESULT_VARIABLE result
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the native tests failed (${result}):\n${output}")
  endif()
  string(REGEX MATCH "[0-9]+% tests passed[^\n]*" passed "${output}")
  string(REGEX MATCHALL "[0-9]+ - [^\n]*\\(Skipped\\)" skipped "${output}")
  list(LENGTH skipped skipped_count)
  message(STATUS "${DISTRIBUTION}: native tests with no terminal: ${passed}, "
    "${skipped_count} skipped")
endif()
file(REMOVE_RECURSE "${destdir}")
set(ENV{DESTDIR} "${destdir}")
run(${CMAKE_COMMAND} --install "${build}")
unset(ENV{DESTDIR})

# The installed files are the .deb's, bar what only a package carries (its
# changelog, copyright file and lintian overrides) and the man page, which
# the .deb holds compressed.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${destdir}"
  "${destdir}/*")
list(SORT installed)
expect_equal("the installed files" "${installed}"
  "usr/bin/clock12;usr/share/man/man1/clock12.1")
set(deb_root "${ROOT}/deb")
file(REMOVE_RECURSE "${deb_root}")
run(dpkg -x ${DEB} ${deb_root})
run(gzip -dc "${deb_root}/usr/share/man/man1/clock12.1.gz")
set(deb_man_page "${output}")
file(READ "${destdir}/usr/share/man/man1/clock12.1" man_page)
expect_equal("the installed man page, beside the .deb's"
  "${man_page}" "${deb_man_page}")

# The program, stripped as the release strips it (targets/release/pack.cmake).
# With Debian's flags its bytes must be the .deb's: each of them is
# overridden or leaves nothing in a stripped program; and so must Ninja's,
# which builds what Makefiles build. Ubuntu's LTO and Fedora's
# -fcf-protection and stack clash protection change the code.
set(program "${destdir}/usr/bin/clock12")
run(${STRIP} --strip-all --remove-section=.comment -o "${ROOT}/clock12.stripped"
  "${program}")
file(SIZE "${ROOT}/clock12.stripped" size)
file(SIZE "${deb_root}/usr/bin/clock12" deb_size)
file(SHA256 "${ROOT}/clock12.stripped" sum)
file(SHA256 "${deb_root}/usr/bin/clock12" deb_sum)
if(sum STREQUAL deb_sum)
  set(same "the same bytes as the .deb's")
else()
  set(same "not the .deb's bytes (${deb_size} bytes)")
endif()
message(STATUS "${DISTRIBUTION}: installed clock12, stripped: ${size} bytes, "
  "${same}")
if(DISTRIBUTION MATCHES "^(debian|ninja)$" AND NOT sum STREQUAL deb_sum)
  message(FATAL_ERROR "the ${DISTRIBUTION} build's program is not the .deb's")
endif()
run_suite("CLOCK12_BINARY=${program}" ${POSIX_TESTS})
