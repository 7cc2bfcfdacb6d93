# Runs COMMAND (a ;-list) and checks its exit status is STATUS and that its
# output (stdout and stderr) matches OUTPUT; with FILE, that the run left no
# such file.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${status}" STREQUAL "${STATUS}")
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${OUTPUT}")
    message(FATAL_ERROR "output does not match '${OUTPUT}':\n${out}${err}")
endif()
if(FILE AND EXISTS "${FILE}")
    message(FATAL_ERROR "${FILE} was left behind")
endif()
