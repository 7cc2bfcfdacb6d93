# The kit's check of one run, for the tests zt_add_module registers (it is
# installed with the package): runs COMMAND (a ;-list) and checks that its
# exit status is STATUS and that its output (stdout and stderr) matches
# OUTPUT. (Our own tests use tests/zthost/ExpectRun.cmake, which checks more.)
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${status}" STREQUAL "${STATUS}")
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${OUTPUT}")
    message(FATAL_ERROR "output does not match '${OUTPUT}':\n${out}${err}")
endif()
