# clock12_kernel_headers(MACHINE RESULT): for a machine whose compiler brings
# no kernel headers (Debian 12 has clang for LoongArch, but no GCC and no
# linux-libc-dev for it), makes the kernel's UAPI headers from Debian's
# linux-source-6.12 with `make headers_install`, and sets RESULT to a
# system root that holds them in usr/include, as a native system has them;
# to "" when the source is missing or its make fails, saying why in
# CLOCK12_KERNEL_HEADERS_MISSING.
#
# The headers are kept in $XDG_CACHE_HOME/clock12/headers (or
# ~/.cache/clock12/headers), named by the machine and the source package's
# version, so that a build after the first takes them at once; builds
# making the same entry wait for one another. MACHINE is the build's name
# for it, as in targets/posix/machines.
set(CLOCK12_KERNEL_SOURCE_PACKAGE linux-source-6.12)
set(CLOCK12_KERNEL_SOURCE /usr/src/${CLOCK12_KERNEL_SOURCE_PACKAGE}.tar.xz)

function(clock12_kernel_headers machine result)
  set(${result} "" PARENT_SCOPE)
  # The kernel's name for the machine.
  string(REGEX REPLACE "^loongarch64$" "loongarch" arch ${machine})
  set(package ${CLOCK12_KERNEL_SOURCE_PACKAGE})
  set(CLOCK12_KERNEL_HEADERS_MISSING "${package} (${CLOCK12_KERNEL_SOURCE})"
    PARENT_SCOPE)
  find_program(CLOCK12_DPKG_QUERY dpkg-query)
  find_program(CLOCK12_MAKE NAMES make gmake)
  find_program(CLOCK12_XZ xz)
  find_program(CLOCK12_TAR tar)
  if(NOT CLOCK12_DPKG_QUERY OR NOT EXISTS ${CLOCK12_KERNEL_SOURCE})
    return()
  endif()
  foreach(tool MAKE XZ TAR)
    if(NOT CLOCK12_${tool})
      string(TOLOWER ${tool} name)
      set(CLOCK12_KERNEL_HEADERS_MISSING "${name}, for ${package}'s headers"
        PARENT_SCOPE)
      return()
    endif()
  endforeach()
  execute_process(COMMAND ${CLOCK12_DPKG_QUERY} -W -f=\${Version} ${package}
    OUTPUT_VARIABLE version RESULT_VARIABLE queried ERROR_QUIET)
  if(NOT queried EQUAL 0 OR version STREQUAL "")
    return()
  endif()
  # A build with no home of its own keeps them in its own tree instead: one
  # whose home does not exist, or is the source (reprotest gives either),
  # which a source tarball made in a tree without git would take them into.
  set(cache "")
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(cache $ENV{XDG_CACHE_HOME}/clock12/headers)
  elseif(DEFINED ENV{HOME} AND IS_DIRECTORY "$ENV{HOME}")
    set(cache $ENV{HOME}/.cache/clock12/headers)
  endif()
  if(cache)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${cache}" NORMALIZE in_source)
  endif()
  if(NOT cache OR in_source)
    set(cache ${CMAKE_BINARY_DIR}/kernel-headers)
  endif()
  string(SHA256 key "arch ${arch}\n${package} ${version}\n")
  string(SUBSTRING ${key} 0 16 key)
  set(name ${arch}-${key})
  set(root ${cache}/${name})
  set(CLOCK12_KERNEL_HEADERS_MISSING "" PARENT_SCOPE)
  if(EXISTS ${root}/usr/include/asm/unistd.h)
    set(${result} ${root} PARENT_SCOPE)
    return()
  endif()
  file(MAKE_DIRECTORY ${cache}/locks ${cache}/tmp)
  file(LOCK ${cache}/locks/${name}.lock GUARD FUNCTION)
  if(EXISTS ${root}/usr/include/asm/unistd.h)
    set(${result} ${root} PARENT_SCOPE)
    return()
  endif()
  message(STATUS "Making the ${arch} kernel headers from ${package} ${version}")
  # A scratch folder of this entry's left now is a killed run's.
  set(scratch ${cache}/tmp/${name})
  file(REMOVE_RECURSE ${scratch})
  file(MAKE_DIRECTORY ${scratch})
  # Only what headers_install reads, and the build's objects in a folder of
  # their own, so that the source stays as unpacked.
  set(top ${package})
  execute_process(
    COMMAND ${CLOCK12_XZ} -dc ${CLOCK12_KERNEL_SOURCE}
    COMMAND ${CLOCK12_TAR} -x -C ${scratch} --wildcards ${top}/Makefile
      "${top}/scripts/*" "${top}/include/*" "${top}/arch/${arch}/*"
      "${top}/usr/*"
    RESULTS_VARIABLE unpacked ERROR_VARIABLE errors)
  if(NOT unpacked STREQUAL "0;0")
    file(REMOVE_RECURSE ${scratch})
    set(CLOCK12_KERNEL_HEADERS_MISSING
      "${package}'s headers (unpacking it failed: ${errors})" PARENT_SCOPE)
    return()
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
      --unset=MAKELEVEL --unset=KBUILD_OUTPUT
      ${CLOCK12_MAKE} -C ${scratch}/${top} ARCH=${arch} O=${scratch}/build
      INSTALL_HDR_PATH=${scratch}/root/usr headers_install
    RESULT_VARIABLE made OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT made EQUAL 0 OR NOT EXISTS ${scratch}/root/usr/include/asm/unistd.h)
    file(REMOVE_RECURSE ${scratch})
    set(CLOCK12_KERNEL_HEADERS_MISSING
      "${package}'s headers (make headers_install failed: ${output})"
      PARENT_SCOPE)
    return()
  endif()
  # Renamed in one step, so that no build can see half the headers.
  file(RENAME ${scratch}/root ${root})
  file(REMOVE_RECURSE ${scratch})
  set(${result} ${root} PARENT_SCOPE)
endfunction()
