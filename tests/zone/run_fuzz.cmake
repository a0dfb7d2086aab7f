# Runs the zone reader's fuzz target for SECONDS from a seed corpus that
# SEEDS writes afresh into CORPUS. Its findings go into ARTIFACTS, in the
# build tree, never into the source tree it may be run from. No leak
# checks: glibc keeps every abbreviation it has seen, for good.
#   cmake -DFUZZER= -DSEEDS= -DCORPUS= -DARTIFACTS= -DSECONDS= -P run_fuzz.cmake
file(REMOVE_RECURSE "${CORPUS}")
file(MAKE_DIRECTORY "${ARTIFACTS}")
execute_process(COMMAND "${SEEDS}" "${CORPUS}" COMMAND_ERROR_IS_FATAL ANY)
# A fixed seed: the same inputs in every run of the suite, so that a run
# that passes here passes again; a campaign runs the target by hand, with
# seeds of its own.
execute_process(COMMAND "${FUZZER}" -seed=1 -max_total_time=${SECONDS} -timeout=10
    -detect_leaks=0
    -rss_limit_mb=2048 -print_final_stats=1 "-artifact_prefix=${ARTIFACTS}/"
    "${CORPUS}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzz target failed (${result}); "
    "its input is in ${ARTIFACTS}")
endif()
