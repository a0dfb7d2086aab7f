# From the host build, cross-builds clock12.exe (and, with tests on, the
# report's tests) as a project of its own with the mingw-w64 toolchain.
find_program(CLOCK12_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(CLOCK12_MINGW_CXX)
  include(ExternalProject)
  set(CLOCK12_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
  set(CLOCK12_EXE ${CLOCK12_WINDOWS_DIR}/clock12.exe)
  set(CLOCK12_WINDOWS_REPORT_TESTS
    ${CLOCK12_WINDOWS_DIR}/tests/clock12_report_tests.exe)
  ExternalProject_Add(clock12_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CLOCK12_WINDOWS_DIR}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/targets/windows/mingw-w64.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DBUILD_TESTING=${BUILD_TESTING}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${CLOCK12_EXE} ${CLOCK12_WINDOWS_REPORT_TESTS})
elseif(CLOCK12_REQUIRE_TEST_TOOLS AND BUILD_TESTING)
  message(FATAL_ERROR "x86_64-w64-mingw32-g++-posix not found")
else()
  message(STATUS "clock12.exe not built: x86_64-w64-mingw32-g++-posix not found")
endif()
