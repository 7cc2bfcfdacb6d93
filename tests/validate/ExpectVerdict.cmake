# Runs COMMAND (a ;-list) and checks its exit status is STATUS, that its
# output (stdout and stderr) matches OUTPUT and, with NOT_OUTPUT, that it
# does not match that.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${status}" STREQUAL "${STATUS}")
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${OUTPUT}")
    message(FATAL_ERROR "output does not match '${OUTPUT}':\n${out}${err}")
endif()
if(NOT_OUTPUT AND "${out}${err}" MATCHES "${NOT_OUTPUT}")
    message(FATAL_ERROR "output matches '${NOT_OUTPUT}':\n${out}${err}")
endif()
