# Makes one release file. Run by the release build with cmake -P:
#   -DPACKAGE=deb|tarball|dos_zip|windows_zip|sums -DOUTPUT= -DSTAGE=
#   -DEPOCH= (SOURCE_DATE_EPOCH) and the inputs each package names below.
#
# Every file is staged with fixed permissions and the fixed time EPOCH, and
# packed in a fixed order with no owner names, so that the same sources give
# the same bytes whatever the umask, path, locale, zone, time or CPU count
# of the build.
cmake_minimum_required(VERSION 3.25)

# run(COMMAND...): runs a command and stops the script, with what it
# printed, if it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${output}")
  endif()
endfunction()

# Copies SOURCE to STAGE/NAME, with line ends turned into CR LF for DOS and
# Windows readers when CRLF is given; EXECUTABLE adds it to `programs`, which
# settle_stage makes executable.
function(stage source name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "CRLF;EXECUTABLE" "" "")
  get_filename_component(folder "${STAGE}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  if(arg_CRLF)
    file(READ "${source}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${STAGE}/${name}" "${text}")
  else()
    file(COPY_FILE "${source}" "${STAGE}/${name}")
  endif()
  if(arg_EXECUTABLE)
    set(programs ${programs} "${STAGE}/${name}" PARENT_SCOPE)
  endif()
endfunction()

# Symbols and the compilers' version notes are of no use to a user.
function(strip_program path)
  run(${STRIP} --strip-all --remove-section=.comment "${path}")
endfunction()

# gzip without a name or time stamp inside.
function(stage_gzipped source name)
  stage("${source}" "${name}")
  run(gzip -9nf "${STAGE}/${name}")
endfunction()

# Every entry a fixed mode, whatever the builder's umask: folders, the stage
# itself included, and programs 0755, every other file 0644; and every time
# EPOCH, folders included.
function(settle_stage)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${STAGE}/*")
  foreach(path IN LISTS entries ITEMS "${STAGE}")
    if(IS_DIRECTORY "${path}" OR path IN_LIST programs)
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
        WORLD_READ)
    endif()
  endforeach()
  run(find "${STAGE}" -exec touch -h -d "@${EPOCH}" {} +)
endfunction()

# A zip of the staged files, in the order given. Info-ZIP, deflated, with
# no extra fields (-X: owners, Unix times) and no folder entries (-D); its
# DOS times are local, so they are taken in UTC.
function(zip_stage)
  file(REMOVE "${OUTPUT}")
  set(ENV{TZ} UTC)
  run(${ZIP} -X -D -9 -q "${OUTPUT}" ${ARGN} WORKING_DIRECTORY "${STAGE}")
endfunction()

# A gzipped tar of the staged entries, in the order given: no owner names,
# and no time stamp in the gzip header.
function(tar_stage)
  file(REMOVE "${OUTPUT}")
  run(tar --create --file "${OUTPUT}.tmp" --directory "${STAGE}" --format=gnu
    --owner=0 --group=0 --numeric-owner --mtime=@${EPOCH} --no-recursion
    ${ARGN})
  run(gzip -9n "${OUTPUT}.tmp")
  file(RENAME "${OUTPUT}.tmp.gz" "${OUTPUT}")
endfunction()

set(programs "")
if(NOT PACKAGE STREQUAL "sums")
  # The stage is emptied and its whole tree re-moded: never anything but a
  # folder of the build's own.
  if(NOT IS_ABSOLUTE "${STAGE}" OR STAGE MATCHES "^/+$")
    message(FATAL_ERROR "pack.cmake: STAGE \"${STAGE}\" is not a folder of the build")
  endif()
  file(REMOVE_RECURSE "${STAGE}")
  file(MAKE_DIRECTORY "${STAGE}")
endif()

# A Linux program's notice, or its Debian copyright file, from TEMPLATE
# into the stage as NAME: it names the libgcc members that the linker's
# map (MAP) shows went into the program, and nothing where none did.
function(stage_linux_notice template name)
  include("${CMAKE_CURRENT_LIST_DIR}/linked_packages.cmake")
  linked_runtime("${MAP}")
  libgcc_notice("${linked_libgcc}")
  set(LIBGCC_NOTICE "")
  set(LIBGCC_COMMENT "")
  if(libgcc_notice)
    set(LIBGCC_NOTICE "\n\n${libgcc_notice}")
    string(REPLACE "\n" "\n " LIBGCC_COMMENT " ${libgcc_notice}")
    set(LIBGCC_COMMENT "\n${LIBGCC_COMMENT}")
  endif()
  get_filename_component(folder "${STAGE}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  configure_file("${template}" "${STAGE}/${name}" @ONLY)
endfunction()

if(PACKAGE STREQUAL "deb")
  # -DCLOCK12= -DSTRIP= -DMAP= -DMAN_PAGE= -DCOPYRIGHT= -DCHANGELOG=
  # -DOVERRIDES= -DDEB_ARCH= -DCONTROL= (the control file, all but its
  # Installed-Size and Architecture filled in; COPYRIGHT likewise, all but
  # what stage_linux_notice fills in)
  stage("${CLOCK12}" usr/bin/clock12 EXECUTABLE)
  strip_program("${STAGE}/usr/bin/clock12")
  stage_gzipped("${MAN_PAGE}" usr/share/man/man1/clock12.1)
  stage_linux_notice("${COPYRIGHT}" usr/share/doc/clock12/copyright)
  stage_gzipped("${CHANGELOG}" usr/share/doc/clock12/changelog)
  stage("${OVERRIDES}" usr/share/lintian/overrides/clock12)
  set(files
    usr/bin/clock12
    usr/share/doc/clock12/changelog.gz
    usr/share/doc/clock12/copyright
    usr/share/lintian/overrides/clock12
    usr/share/man/man1/clock12.1.gz)
  # Installed-Size counts kibibytes, each file rounded up, as dpkg does.
  set(kibibytes 0)
  set(sums "")
  foreach(name IN LISTS files)
    file(SIZE "${STAGE}/${name}" size)
    math(EXPR kibibytes "${kibibytes} + (${size} + 1023) / 1024")
    file(MD5 "${STAGE}/${name}" md5)
    string(APPEND sums "${md5}  ${name}\n")
  endforeach()
  file(MAKE_DIRECTORY "${STAGE}/DEBIAN")
  set(INSTALLED_SIZE ${kibibytes})
  configure_file("${CONTROL}" "${STAGE}/DEBIAN/control" @ONLY)
  file(WRITE "${STAGE}/DEBIAN/md5sums" "${sums}")
  settle_stage()
  file(REMOVE "${OUTPUT}")
  set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
  run(dpkg-deb --root-owner-group -Zxz -z9 --build "${STAGE}" "${OUTPUT}")

elseif(PACKAGE STREQUAL "tarball")
  # -DCLOCK12= -DSTRIP= -DMAP= -DMAN_PAGE= -DREADME= -DLICENSE= -DNOTICE=
  # -DTOP= (the folder inside); README is the users' one, for installing
  # from the tarball; NOTICE says what is in the program
  stage("${CLOCK12}" ${TOP}/clock12 EXECUTABLE)
  strip_program("${STAGE}/${TOP}/clock12")
  stage("${MAN_PAGE}" ${TOP}/clock12.1)
  stage("${README}" ${TOP}/README)
  stage("${LICENSE}" ${TOP}/LICENSE)
  stage_linux_notice("${NOTICE}" ${TOP}/NOTICE)
  settle_stage()
  tar_stage(${TOP} ${TOP}/LICENSE ${TOP}/NOTICE ${TOP}/README ${TOP}/clock12
    ${TOP}/clock12.1)

elseif(PACKAGE STREQUAL "rpm")
  # -DCLOCK12= -DSTRIP= -DMAP= -DMAN_PAGE= -DREADME= -DLICENSE= -DNOTICE=
  # -DRPM_ARCH= -DRPMBUILD= -DSPEC=
  # The files are staged as for the .deb, under root/; rpmbuild only lists
  # them. Its own strip, compression of man pages and build-id links are
  # turned off: the program is another machine's, stripped here by that
  # machine's strip. Its build time and host are fixed, every file time is
  # clamped to EPOCH, and the payload is gzip, which no CPU count changes.
  set(root "${STAGE}/root")
  stage("${CLOCK12}" root/usr/bin/clock12 EXECUTABLE)
  strip_program("${root}/usr/bin/clock12")
  stage_gzipped("${MAN_PAGE}" root/usr/share/man/man1/clock12.1)
  stage("${LICENSE}" root/usr/share/licenses/clock12/LICENSE)
  stage_linux_notice("${NOTICE}" root/usr/share/licenses/clock12/NOTICE)
  stage("${README}" root/usr/share/doc/clock12/README)
  settle_stage()
  set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
  set(ENV{TZ} UTC)
  set(ENV{LC_ALL} C)
  run(${RPMBUILD} -bb --target "${RPM_ARCH}" --quiet
    --define "_topdir ${STAGE}/top" --define "clock12_root ${root}"
    --define "debug_package %{nil}" --define "__os_install_post %{nil}"
    --define "_build_id_links none" --define "_buildhost clock12.invalid"
    --define "use_source_date_epoch_as_buildtime 1"
    --define "clamp_mtime_to_source_epoch 1"
    --define "_binary_payload w9.gzdio"
    "${SPEC}")
  file(GLOB built "${STAGE}/top/RPMS/${RPM_ARCH}/*.rpm")
  list(LENGTH built count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "rpmbuild made \"${built}\", not one RPM")
  endif()
  file(REMOVE "${OUTPUT}")
  file(RENAME "${built}" "${OUTPUT}")

elseif(PACKAGE STREQUAL "source")
  # -DSOURCE= (the source tree) -DFILE_LIST= (its files, one a line,
  # sorted) -DTOP=
  # The files keep only git's distinction: executable or not.
  file(STRINGS "${FILE_LIST}" names)
  set(entries ${TOP})
  set(folders "")
  foreach(name IN LISTS names)
    get_filename_component(folder "${name}" DIRECTORY)
    set(parent "${folder}")
    while(parent AND NOT parent IN_LIST folders)
      list(APPEND folders "${parent}")
      get_filename_component(parent "${parent}" DIRECTORY)
    endwhile()
    file(COPY "${SOURCE}/${name}" DESTINATION "${STAGE}/${TOP}/${folder}"
      USE_SOURCE_PERMISSIONS)
    execute_process(COMMAND test -x "${SOURCE}/${name}"
      RESULT_VARIABLE not_executable)
    if(not_executable EQUAL 0)
      list(APPEND programs "${STAGE}/${TOP}/${name}")
    endif()
  endforeach()
  foreach(folder IN LISTS folders)
    list(APPEND entries "${TOP}/${folder}")
  endforeach()
  list(TRANSFORM names PREPEND "${TOP}/")
  list(APPEND entries ${names})
  list(SORT entries)
  settle_stage()
  tar_stage(${entries})

elseif(PACKAGE STREQUAL "dos_zip")
  # -DCOM= -DLSM= -DREADME= -DLICENSE= -DSOURCE= -DZIP=
  # The layout FreeDOS's package managers install: 8.3 upper-case names,
  # the metadata under APPINFO, the program under BIN, documents under
  # DOC\CLOCK12, the source it is assembled from under SOURCE\CLOCK12,
  # text in CR LF.
  stage("${LSM}" APPINFO/CLOCK12.LSM CRLF)
  stage("${COM}" BIN/CLOCK12.COM)
  stage("${README}" DOC/CLOCK12/README.TXT CRLF)
  stage("${LICENSE}" DOC/CLOCK12/LICENSE.TXT CRLF)
  stage("${SOURCE}" SOURCE/CLOCK12/CLOCK12.ASM CRLF)
  settle_stage()
  zip_stage(APPINFO/CLOCK12.LSM BIN/CLOCK12.COM DOC/CLOCK12/README.TXT
    DOC/CLOCK12/LICENSE.TXT SOURCE/CLOCK12/CLOCK12.ASM)

elseif(PACKAGE STREQUAL "windows_zip")
  # -DEXE= -DMAP= (its linker map) -DREADME= -DLICENSE= -DZIP=
  # -DNOTICE= (the notice, all but its list of packages filled in)
  stage("${EXE}" clock12.exe EXECUTABLE)
  stage("${README}" README.txt CRLF)
  stage("${LICENSE}" LICENSE.txt CRLF)
  # Whatever of the toolchain is linked in too (the import library of
  # kernel32): the notice names the packages it came from, and each one's
  # copyright file goes beside it.
  include("${CMAKE_CURRENT_LIST_DIR}/linked_packages.cmake")
  linked_packages("${MAP}")
  set(LINKED "")
  set(copyings "")
  foreach(package IN LISTS linked_packages)
    list(JOIN ${package}_files ", " files)
    string(APPEND LINKED "- ${package} ${${package}_version}:\n  ${files}\n")
    stage("${${package}_copyright}" COPYING.${package}.txt CRLF)
    list(APPEND copyings COPYING.${package}.txt)
  endforeach()
  configure_file("${NOTICE}" "${STAGE}/NOTICE.txt.lf" @ONLY)
  stage("${STAGE}/NOTICE.txt.lf" NOTICE.txt CRLF)
  file(REMOVE "${STAGE}/NOTICE.txt.lf")
  settle_stage()
  zip_stage(clock12.exe README.txt LICENSE.txt NOTICE.txt ${copyings})

elseif(PACKAGE STREQUAL "sums")
  # -DFILES= (a list of release files, which sha256sum -c reads by name)
  set(sums "")
  foreach(path IN LISTS FILES)
    file(SHA256 "${path}" sha256)
    get_filename_component(name "${path}" NAME)
    string(APPEND sums "${sha256}  ${name}\n")
  endforeach()
  file(WRITE "${OUTPUT}" "${sums}")

else()
  message(FATAL_ERROR "pack.cmake: unknown PACKAGE \"${PACKAGE}\"")
endif()
