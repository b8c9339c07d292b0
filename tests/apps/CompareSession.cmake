# Runs horde-sim on a script with a fresh data folder and compares its answers, line for line, and its exit
# status with the recorded ones.
#   cmake -DSIM=... -DSCRIPT=... -DEXPECTED=... -DEXPECTED_STATUS=... -DDATA_HOME=... -P CompareSession.cmake
foreach(var SIM SCRIPT EXPECTED EXPECTED_STATUS DATA_HOME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CompareSession: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${DATA_HOME})
file(MAKE_DIRECTORY ${DATA_HOME})
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${DATA_HOME} ${SIM} script ${SCRIPT}
                OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)

if(NOT actual STREQUAL expected)
  set(actual_file ${DATA_HOME}/session.actual)
  file(WRITE ${actual_file} "${actual}")
  find_program(DIFF diff)
  set(difference "")
  if(DIFF)
    execute_process(COMMAND ${DIFF} -u ${EXPECTED} ${actual_file} OUTPUT_VARIABLE difference)
  endif()
  message(FATAL_ERROR "the answers differ from ${EXPECTED} (they are in ${actual_file})\n${difference}\nstderr:\n${errors}")
endif()
if(NOT status STREQUAL EXPECTED_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}\nstderr:\n${errors}")
endif()
