# SHA256SUMS lists every release file, and sha256sum -c agrees with it.
#   -DSUMS= -DFILES=
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

get_filename_component(folder "${SUMS}" DIRECTORY)
run(sha256sum --check --strict SHA256SUMS WORKING_DIRECTORY "${folder}")
file(STRINGS "${SUMS}" lines)
set(listed "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-f]+  " "" name "${line}")
  list(APPEND listed "${name}")
endforeach()
set(expected "")
foreach(path IN LISTS FILES)
  get_filename_component(name "${path}" NAME)
  list(APPEND expected "${name}")
endforeach()
expect_equal("the files in SHA256SUMS" "${listed}" "${expected}")
