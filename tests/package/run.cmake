# Helpers for the package checks, which run as cmake -P scripts.
cmake_minimum_required(VERSION 3.25)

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
  if(NOT bytes MATCHES "0d0a$")
    message(FATAL_ERROR "${path} does not end with CR LF")
  endif()
  string(REGEX REPLACE "0d0a" "" rest "${bytes}")
  string(REGEX MATCHALL "(..)" pairs "${rest}")
  if("0a" IN_LIST pairs OR "0d" IN_LIST pairs)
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

# Runs a test program of the build with `setting` (NAME=path) in its
# environment, pointing it at the program found in the package.
function(run_suite setting program)
  string(REPLACE "=" ";" parts "${setting}")
  list(GET parts 0 name)
  list(GET parts 1 value)
  set(ENV{${name}} "${value}")
  execute_process(COMMAND ${program} ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} failed on ${value}")
  endif()
endfunction()
