# A second build of the release files, from the same sources in a fresh
# build folder, gives the same bytes as the first.
#   -DSOURCE= -DBUILD= -DSUMS= -DBUILD_TYPE= [-DWPP= -DWLINK=]
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

file(REMOVE_RECURSE "${BUILD}")
# The tools that the first build found, and every package required.
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  -DBUILD_TESTING=OFF -DCLOCK12_REQUIRE_TEST_TOOLS=ON
  -DCLOCK12_WPP=${WPP} -DCLOCK12_WLINK=${WLINK})
run(${CMAKE_COMMAND} --build ${BUILD} --target release_files)
file(READ "${SUMS}" first)
file(READ "${BUILD}/packages/SHA256SUMS" second)
expect_equal("the second build's SHA256SUMS" "${second}" "${first}")
file(REMOVE_RECURSE "${BUILD}")
