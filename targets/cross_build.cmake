# clock12_cross_build(NAME TOOLCHAIN BINARY_DIR TESTING [CMAKE_ARGS...]
#   BYPRODUCTS...): from the host build, builds the project again for
# another machine, as a project of its own in BINARY_DIR with that
# machine's toolchain file, on every build of the host's. TESTING says
# whether it builds its tests (the report's, for Windows, which the host
# runs under wine); CMAKE_ARGS are more settings for its configure.
#
# The flags of the host's compiler in the environment (a distribution's
# CFLAGS, CXXFLAGS, CPPFLAGS and LDFLAGS) are for the host's: another
# machine's compiler and linker may not know them (-Wl,-z,relro is no
# option for a PE linker), so each cross build starts from its own
# toolchain file's flags alone.
#
# Each is configured with the host build's generator and build program.
# ExternalProject does not see a CMake project behind `cmake -E env`, and
# would build it with make: that is right for Makefiles, where it runs as
# $(MAKE), in the host build's jobserver; any other generator (Ninja) has
# it built by cmake --build.
include(ExternalProject)
function(clock12_cross_build name toolchain dir testing)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "CMAKE_ARGS;BYPRODUCTS")
  set(build "")
  if(NOT CMAKE_GENERATOR MATCHES "Makefiles")
    set(build BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>)
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS
      --unset=CPPFLAGS --unset=LDFLAGS
      ${CMAKE_COMMAND} -G ${CMAKE_GENERATOR} -S <SOURCE_DIR> -B <BINARY_DIR>
      -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
      -DCMAKE_TOOLCHAIN_FILE=${toolchain}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DBUILD_TESTING=${testing}
      -DCMAKE_EXPORT_COMPILE_COMMANDS=${CMAKE_EXPORT_COMPILE_COMMANDS}
      ${arg_CMAKE_ARGS}
    ${build}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${arg_BYPRODUCTS})
endfunction()

# Says in one line which machines a build leaves out for want of their cross
# compilers or C libraries; in CI, where every one is required, it fails
# instead.
function(clock12_report_missing what missing)
  if(NOT missing)
    return()
  endif()
  list(JOIN missing ", " missing)
  if(CLOCK12_REQUIRE_TEST_TOOLS)
    message(FATAL_ERROR "${what} cannot be built: not found: ${missing}")
  endif()
  message(STATUS "${what} left out, not found: ${missing}")
endfunction()
