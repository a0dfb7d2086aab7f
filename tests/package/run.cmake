# Helpers for the package checks, which run as cmake -P scripts.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../targets/release/linked_packages.cmake)

# usable_processors(variable): the processors that this process may run
# on now, as nproc counts them from its CPU affinity: under taskset, or in
# a container given a CPU set, fewer than the machine has. Counted as a check
# runs, not when the build was configured, which may have been on every
# processor. Where there is no nproc (macOS, the BSDs), ProcessorCount's
# count; at least 1.
function(usable_processors variable)
  execute_process(COMMAND nproc RESULT_VARIABLE result
    OUTPUT_VARIABLE count ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT count MATCHES "^[1-9][0-9]*$")
    include(ProcessorCount)
    ProcessorCount(count)
    if(count EQUAL 0)
      set(count 1)
    endif()
  endif()
  set(${variable} ${count} PARENT_SCOPE)
endfunction()

# run(COMMAND...): runs a command, stops the script with its output if it
# fails, and leaves what it printed in `output`.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# `text` as a regular expression that matches just itself.
function(regex_quote text variable)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" quoted "${text}")
  set(${variable} "${quoted}" PARENT_SCOPE)
endfunction()

# Splits "NAME=value" at its first "=" into the variables named.
function(name_and_value text name_variable value_variable)
  string(FIND "${text}" "=" at)
  string(SUBSTRING "${text}" 0 ${at} name)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${text}" ${at} -1 value)
  set(${name_variable} "${name}" PARENT_SCOPE)
  set(${value_variable} "${value}" PARENT_SCOPE)
endfunction()

# Stops the script unless `actual` is `expected`.
function(expect_equal what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what} is \"${actual}\", expected \"${expected}\"")
  endif()
endfunction()

# Text for DOS and Windows: plain ASCII, every line ended by CR LF.
function(expect_dos_text path)
  file(READ "${path}" bytes HEX)
  if(bytes MATCHES "^(..)*[89a-f].")
    message(FATAL_ERROR "${path} is not plain ASCII")
  endif()
  expect_crlf("${path}")
endfunction()

# Text in Windows form: every line ended by CR LF. (file(READ) without HEX
# drops the CRs, so only this sees them.) The bytes are split into pairs
# first, so that no match straddles two of them.
function(expect_crlf path)
  file(READ "${path}" bytes HEX)
  string(REGEX REPLACE "(..)" "\\1;" pairs "${bytes}")
  if(NOT pairs MATCHES "0d;0a;$")
    message(FATAL_ERROR "${path} does not end with CR LF")
  endif()
  string(REPLACE "0d;0a;" "" rest "${pairs}")
  if(rest MATCHES "(^|;)0[ad];")
    message(FATAL_ERROR "${path} has a line end that is not CR LF")
  endif()
endfunction()

# A zip that holds exactly `expected` (a list of names, in order), every
# entry deflated, and unzipped into ROOT.
function(expect_zip zip root expected)
  run(unzip -Z1 ${zip})
  string(STRIP "${output}" names)
  string(REPLACE "\n" ";" names "${names}")
  expect_equal("the files in ${zip}" "${names}" "${expected}")
  run(unzip -Zs ${zip})
  # One line per entry, each starting with its permissions.
  string(REGEX MATCHALL "\n-[^\n]*" entries "${output}")
  list(LENGTH entries count)
  list(LENGTH expected expected_count)
  expect_equal("the number of entries" "${count}" "${expected_count}")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES " def[NXFS] ")
      message(FATAL_ERROR "not deflated:${entry}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  run(unzip -q ${zip} -d ${root})
endfunction()

# Stops the script unless each "Field=value" after DEB is so in DEB's
# control file.
function(expect_deb_fields deb)
  foreach(check IN LISTS ARGN)
    name_and_value("${check}" field expected)
    run(dpkg-deb --field "${deb}" ${field})
    string(STRIP "${output}" value)
    expect_equal("${deb}: ${field}" "${value}" "${expected}")
  endforeach()
endfunction()

# Runs a test program of the build with `setting` (NAME=path) in its
# environment, pointing it at the program found in the package.
function(run_suite setting program)
  name_and_value("${setting}" name value)
  set(ENV{${name}} "${value}")
  execute_process(COMMAND ${program} ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} failed on ${value}")
  endif()
endfunction()

# The end-to-end suite on the Linux program unpacked from a package, at
# `program`. It must be byte for byte TESTED, the program that the build's
# own suite ran on (the posix. tests), stripped as the packing strips it
# (targets/release/pack.cmake): stripping drops only symbols and section
# names, none of what is loaded, so the whole suite has already run on that
# code. What is left to show is that the copy, as unpacked, runs: the runs
# in SMOKE (a --gtest_filter). Needs -DTESTED= -DSTRIP= -DSMOKE= and
# POSIX_TESTS.
function(run_linux_suite program)
  set(stripped "${ROOT}.tested")
  file(COPY_FILE "${TESTED}" "${stripped}")
  run(${STRIP} --strip-all --remove-section=.comment "${stripped}")
  file(SHA256 "${stripped}" tested_sum)
  file(SHA256 "${program}" packed_sum)
  file(REMOVE "${stripped}")
  if(NOT packed_sum STREQUAL tested_sum)
    message(FATAL_ERROR "${program} is not ${TESTED} stripped, the program "
      "that the suite ran on (SHA-256 ${packed_sum}, expected ${tested_sum})")
  endif()
  run_suite("CLOCK12_BINARY=${program}" ${POSIX_TESTS} "--gtest_filter=${SMOKE}")
endfunction()

# A Linux program's notice (or copyright file) `text` says what its
# linker's map says went into it: clock12's own code, no C library, and the
# libgcc members, each named, where there are any (and libgcc not at all
# where there are none). linked_runtime itself stops on any other file of
# the toolchain in the map.
function(expect_linux_notice what text map)
  linked_runtime("${map}")
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  if(NOT text MATCHES "clock12's own code" OR
     NOT text MATCHES "uses no C library")
    message(FATAL_ERROR "${what} does not say it holds no C library: ${text}")
  endif()
  if(NOT linked_libgcc)
    if(text MATCHES "libgcc")
      message(FATAL_ERROR "${what} names libgcc, which ${map} shows none of")
    endif()
    return()
  endif()
  foreach(member IN LISTS linked_libgcc)
    regex_quote("${member}" quoted)
    if(NOT text MATCHES "libgcc \\([^)]*${quoted}")
      message(FATAL_ERROR "${what} does not name ${member} of libgcc: ${text}")
    endif()
  endforeach()
  if(NOT text MATCHES "GCC Runtime Library Exception 3\\.1")
    message(FATAL_ERROR "${what} does not name libgcc's exception: ${text}")
  endif()
endfunction()
