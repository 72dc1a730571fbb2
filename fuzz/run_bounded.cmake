# One bounded fuzz run, as a test: cmake -DFUZZER=... -DSEEDS=... -DWORK=... -DRUNS=... -DSECONDS=... -P this.
# The inputs the run finds go to a fresh folder under WORK, never into the seeds in the repository; a crash
# file goes to WORK too, where the failure message names it.

foreach(variable FUZZER SEEDS WORK RUNS SECONDS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "run_bounded.cmake needs -D${variable}=...")
    endif()
endforeach()

file(GLOB seeds "${SEEDS}/*")
if(NOT seeds)
    message(FATAL_ERROR "No seed inputs in ${SEEDS}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")

execute_process(
    COMMAND "${FUZZER}" -runs=${RUNS} -max_total_time=${SECONDS} -timeout=10 -print_final_stats=1
        "-artifact_prefix=${WORK}/" "${WORK}/corpus" "${SEEDS}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(GLOB artifacts "${WORK}/crash-*" "${WORK}/leak-*" "${WORK}/timeout-*" "${WORK}/oom-*")
    message(FATAL_ERROR "${FUZZER} failed (${status}); the input that broke it: ${artifacts}")
endif()
