# package_owners(PATH VARIABLE): the Debian packages that installed PATH,
# as dpkg names them ("package" or "package:arch"), into VARIABLE; stops
# with PATH's name if none did.
function(package_owners path variable)
  file(REAL_PATH "${path}" real)
  execute_process(COMMAND dpkg-query --search "${real}"
    RESULT_VARIABLE result OUTPUT_VARIABLE owners ERROR_VARIABLE owners)
  # "package[:arch][, package[:arch]...]: path", possibly after diversion
  # lines.
  if(NOT result EQUAL 0 OR NOT owners MATCHES "(^|\n)([^\n]+): /")
    message(FATAL_ERROR "${real} belongs to no Debian package:\n${owners}")
  endif()
  string(REPLACE ", " ";" owners "${CMAKE_MATCH_2}")
  set(${variable} "${owners}" PARENT_SCOPE)
endfunction()

# linked_packages(MAP): the Debian packages that a statically linked program
# took code from, found by the linker's map, for the notice that goes with
# it. Sets `linked_packages` (sorted), and for each package P `P_version`,
# `P_files` (the names of its archives and objects that went in) and
# `P_copyright` (its copyright file).
#
# An archive counts only if a member of it was taken; start-up objects
# count as they are loaded. The build's own files are relative in the map,
# so every absolute path is the toolchain's, and each must belong to a
# package: nothing would say under what licence the code of any other
# file is.
function(linked_packages map)
  file(STRINGS "${map}" lines REGEX "^(LOAD )?/")
  set(inputs "")
  foreach(line IN LISTS lines)
    # Two tests, not one OR: CMake evaluates both, and the second one's
    # failure would clear the first one's match.
    set(path "")
    if(line MATCHES "^LOAD (/[^ ]*\\.o)$")
      set(path "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^(/[^(]*\\.a)\\(")
      set(path "${CMAKE_MATCH_1}")
    endif()
    if(path)
      file(REAL_PATH "${path}" input)
      list(APPEND inputs "${input}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES inputs)
  if(NOT inputs)
    message(FATAL_ERROR "${map} names no archive or object of the toolchain")
  endif()
  set(packages "")
  foreach(input IN LISTS inputs)
    package_owners("${input}" owners)
    get_filename_component(name "${input}" NAME)
    foreach(package IN LISTS owners)
      string(REGEX REPLACE ":.*" "" package "${package}")
      list(APPEND packages ${package})
      list(APPEND ${package}_files ${name})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  foreach(package IN LISTS packages)
    execute_process(
      COMMAND dpkg-query --show "--showformat=\${Version}\n" ${package}
      RESULT_VARIABLE result OUTPUT_VARIABLE version ERROR_VARIABLE version)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dpkg-query --show ${package}: ${version}")
    endif()
    string(REGEX REPLACE "\n.*" "" version "${version}")
    set(files ${${package}_files})
    list(REMOVE_DUPLICATES files)
    list(SORT files)
    set(${package}_version "${version}" PARENT_SCOPE)
    set(${package}_files "${files}" PARENT_SCOPE)
    set(${package}_copyright "/usr/share/doc/${package}/copyright"
      PARENT_SCOPE)
  endforeach()
  set(linked_packages "${packages}" PARENT_SCOPE)
endfunction()

# linked_runtime(MAP): what a Linux program took from outside the build,
# by the linker's map: it links no C library and no start files, so the
# only archive it may draw on is GCC's libgcc. Sets `linked_libgcc` to the
# libgcc members that went in (sorted; empty where none did), and stops
# with the path of any other file of the toolchain in the map. GNU ld's
# map names an archive member at the start of a line; lld's names every
# input section's file after its address, size and alignment, as
# "FILE:(SECTION)" or "ARCHIVE(MEMBER):(SECTION)". A map that names none of
# the program's own objects is not read at all, and stops it too.
function(linked_runtime map)
  set(lld_input "^ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9]+ +([^ ].*):\\(")
  set(own_object "platform/linux\\.cpp\\.o")
  file(STRINGS "${map}" lines REGEX "^(LOAD )?/|${lld_input}|${own_object}")
  set(members "")
  set(own_code OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "${own_object}")
      set(own_code ON)
    endif()
    if(line MATCHES "${lld_input}")
      set(input "${CMAKE_MATCH_1}")
      if(input MATCHES "^/[^(]*/libgcc\\.a\\(([^)]+)\\)$")
        list(APPEND members "${CMAKE_MATCH_1}")
      elseif(input MATCHES "^/")
        message(FATAL_ERROR "${map}: the program took code from ${input}")
      endif()
    elseif(line MATCHES "^(/[^(]*/libgcc\\.a)\\(([^)]+)\\)")
      list(APPEND members "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^LOAD (/[^ ]*\\.o)$" OR line MATCHES "^(/[^(]*)\\(")
      message(FATAL_ERROR "${map}: the program took code from ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT own_code)
    message(FATAL_ERROR "${map} names none of the program's own objects: "
      "not a linker map that can be read here")
  endif()
  list(REMOVE_DUPLICATES members)
  list(SORT members)
  set(linked_libgcc "${members}" PARENT_SCOPE)
endfunction()

# The sentences of a Linux program's notice that name the libgcc in it, in
# `libgcc_notice` (empty where there is none), from the members that
# linked_runtime found.
function(libgcc_notice members)
  if(NOT members)
    set(libgcc_notice "" PARENT_SCOPE)
    return()
  endif()
  list(JOIN members ", " names)
  set(libgcc_notice "It also holds a few routines of GCC's run-time
support library, libgcc (${names}), which GCC's code calls on this
machine for arithmetic that it has no instructions for, or to restore
saved registers, under the GNU GPL 3 or later with the GCC Runtime
Library Exception 3.1, which lets a program built with GCC be shipped
under terms of its own." PARENT_SCOPE)
endfunction()
