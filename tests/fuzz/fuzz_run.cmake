# One bounded fuzz run of a harness (the fuzz_run.<name> tests): a fresh working corpus, then
# the kept corpus and the seed folders. Fails when libFuzzer stops on a finding.
#   cmake -DNAME=.. -DHARNESS=.. -DWORK=.. -DSECONDS=.. -DFOLDERS=a|b -P fuzz_run.cmake
string(REPLACE "|" ";" folders "${FOLDERS}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/crashes)
# A single input running longer than this is a finding too (the run as a whole is bounded by
# -max_total_time).
math(EXPR per_input "${SECONDS} + 30")
execute_process(
  COMMAND ${HARNESS} -max_total_time=${SECONDS} -timeout=${per_input} -print_final_stats=1
          -artifact_prefix=${WORK}/crashes/ ${WORK}/corpus ${folders}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(GLOB found ${WORK}/crashes/*)
  message(FATAL_ERROR "fuzz_${NAME} stopped on a finding (exit ${rc}): ${found}\n"
    "Fix it and keep the input in tests/fuzz/corpus/${NAME}/, so that every build replays it.")
endif()
