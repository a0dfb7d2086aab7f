# The LoongArch kernel hands back the temporary registers $t0 to $t8 as it
# likes after a system call (its entry saves none of them, and its return
# loads them from where it stored nothing), and qemu-user keeps them: the
# machine file's call must name them among its clobbers, and no run under
# qemu-user shows whether it does. Its code shows it: after each `syscall`,
# up to the next branch, jump or return, no temporary may be read before it
# is written. Checked in the program and in a program that holds more
# values across a call than there are other registers to hold them in
# (tests/support/call_temporaries.cpp), which a call that names no
# clobbers leaves in the temporaries.
#   -DOBJDUMP= (llvm-objdump) -DPROGRAMS=
cmake_minimum_required(VERSION 3.25)
set(temporaries $t0 $t1 $t2 $t3 $t4 $t5 $t6 $t7 $t8)
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${program}
    RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot disassemble ${program}: ${errors}")
  endif()
  # One list entry a line: no semicolon of the listing may split one.
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(calls 0)
  set(after OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <")
      set(after OFF)
      continue()
    endif()
    if(NOT line MATCHES "^ *([0-9a-f]+):[ \t]+([a-z0-9.]+)[ \t]*(.*)$")
      continue()
    endif()
    set(address ${CMAKE_MATCH_1})
    set(operation ${CMAKE_MATCH_2})
    set(operands "${CMAKE_MATCH_3}")
    if(operation STREQUAL "syscall")
      math(EXPR calls "${calls} + 1")
      set(after ON)
      set(written "")
      continue()
    endif()
    if(NOT after)
      continue()
    endif()
    string(REGEX MATCHALL "\\$[a-z0-9]+" registers "${operands}")
    set(read ${registers})
    set(target "")
    set(ends OFF)
    if(operation MATCHES "^(b|bl|beq|bne|blt|bge|bltu|bgeu|beqz|bnez|bceqz|bcnez|jr|ret)$")
      set(ends ON)
    elseif(operation STREQUAL "jirl")
      set(ends ON)
      list(POP_FRONT read target)
    # Stores read every register they name; bstrins inserts into its
    # first, which it reads as well.
    elseif(NOT operation MATCHES "^(f?st|stx|stptr|stgt|stle|fstx|sc|bstrins)\\." AND
           registers)
      list(POP_FRONT read target)
    endif()
    foreach(register IN LISTS read)
      if(register IN_LIST temporaries AND NOT register IN_LIST written)
        message(FATAL_ERROR "${program}: at ${address}, after a system call, "
          "${operation} ${operands} reads ${register}, which the kernel may "
          "have changed: the call's clobbers do not name it")
      endif()
    endforeach()
    if(target)
      list(APPEND written ${target})
    endif()
    if(ends)
      set(after OFF)
    endif()
  endforeach()
  if(calls EQUAL 0)
    message(FATAL_ERROR "${program}: no system call found in its code")
  endif()
  message(STATUS "${program}: ${calls} system calls, no temporary read "
    "after one")
endforeach()
