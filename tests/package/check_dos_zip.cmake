# The FreeDOS package: a deflated zip of 8.3 upper-case names in FreeDOS's
# layout, its metadata, its text in DOS form, the source that its program is
# assembled from, and the 8086 and DOSBox tests on the CLOCK12.COM unzipped
# from it.
#   -DZIP= -DROOT= -DNASM= -DDOS_8086_TESTS= -DDOS_TESTS= -DVERSION=
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

set(names APPINFO/CLOCK12.LSM BIN/CLOCK12.COM DOC/CLOCK12/README.TXT
  DOC/CLOCK12/LICENSE.TXT SOURCE/CLOCK12/CLOCK12.ASM)
expect_zip(${ZIP} ${ROOT} "${names}")
foreach(name IN LISTS names)
  string(REPLACE "/" ";" parts "${name}")
  foreach(part IN LISTS parts)
    string(REGEX MATCH "^[A-Z0-9_-]+" stem "${part}")
    string(REGEX MATCH "\\.[A-Z0-9_-]+$" extension "${part}")
    string(LENGTH "${stem}" stem_length)
    string(LENGTH "${extension}" extension_length)
    if(NOT "${stem}${extension}" STREQUAL part OR stem_length GREATER 8 OR
       extension_length GREATER 4)
      message(FATAL_ERROR "${name}: \"${part}\" is not an upper-case 8.3 name")
    endif()
  endforeach()
endforeach()
foreach(text APPINFO/CLOCK12.LSM DOC/CLOCK12/README.TXT
    DOC/CLOCK12/LICENSE.TXT SOURCE/CLOCK12/CLOCK12.ASM)
  expect_dos_text("${ROOT}/${text}")
endforeach()

# The metadata: Begin3 ... End, with every field that FreeDOS's package
# lists show filled in.
file(STRINGS "${ROOT}/APPINFO/CLOCK12.LSM" lsm)
list(GET lsm 0 first)
list(GET lsm -1 last)
expect_equal("the LSM's first line" "${first}" "Begin3")
expect_equal("the LSM's last line" "${last}" "End")
foreach(field Title Version Entered-date Description Keywords Author
    Maintained-by Platforms Copying-policy)
  set(found ${lsm})
  list(FILTER found INCLUDE REGEX "^${field}: +[^ ]")
  list(LENGTH found count)
  expect_equal("the number of ${field} lines in the LSM" "${count}" "1")
endforeach()
foreach(check "Version:.*${VERSION}" "Platforms:.*DOS"
    "Copying-policy:.*MIT" "Entered-date: +[0-9]+-[0-9][0-9]-[0-9][0-9]$")
  set(found ${lsm})
  list(FILTER found INCLUDE REGEX "^${check}")
  if(NOT found)
    message(FATAL_ERROR "the LSM has no line matching ${check}")
  endif()
endforeach()
file(READ "${ROOT}/DOC/CLOCK12/README.TXT" readme)
if(NOT readme MATCHES "8086")
  message(FATAL_ERROR "README.TXT does not say which processors it needs")
endif()

# The source is the program's whole source: assembled as its README.TXT
# says, it gives the shipped program byte for byte.
if(NOT readme MATCHES "nasm -f bin -o CLOCK12.COM CLOCK12.ASM")
  message(FATAL_ERROR "README.TXT does not say how to assemble the source")
endif()
set(assembled "${ROOT}.assembled.com")
run(${NASM} -f bin -o "${assembled}" "${ROOT}/SOURCE/CLOCK12/CLOCK12.ASM")
file(SHA256 "${assembled}" assembled_sum)
file(SHA256 "${ROOT}/BIN/CLOCK12.COM" shipped_sum)
expect_equal("the SHA-256 of CLOCK12.COM assembled from SOURCE\\CLOCK12"
  "${assembled_sum}" "${shipped_sum}")

run_suite("CLOCK12_COM=${ROOT}/BIN/CLOCK12.COM" ${DOS_8086_TESTS})
run_suite("CLOCK12_COM=${ROOT}/BIN/CLOCK12.COM" ${DOS_TESTS})
