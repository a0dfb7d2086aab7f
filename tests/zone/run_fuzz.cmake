# Runs the zone reader's fuzz target for SECONDS from a seed corpus that
# SEEDS writes afresh into CORPUS.
#   cmake -DFUZZER= -DSEEDS= -DCORPUS= -DSECONDS= -P run_fuzz.cmake
file(REMOVE_RECURSE "${CORPUS}")
execute_process(COMMAND "${SEEDS}" "${CORPUS}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10
    -rss_limit_mb=2048 -print_final_stats=1 "${CORPUS}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzz target failed (${result})")
endif()
