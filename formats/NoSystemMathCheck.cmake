# A format's binary takes nothing from the system's math library that shapes
# its samples: no tan, atan or pow among its undefined symbols (its tables
# and its power step are the checked-in ones), so it plays the same bits on
# every system.
#   cmake -DNM=<nm> "-DBINARIES=<a.so;b.so>" -P NoSystemMathCheck.cmake
set(failures "")
foreach(binary IN LISTS BINARIES)
    execute_process(COMMAND ${NM} -D --undefined-only ${binary} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(APPEND failures "${NM} could not read ${binary}\n")
    endif()
    string(REGEX MATCHALL "U (tan|atan|pow|exp2|tanf|atanf|powf)(@[^\n]*)?\n" found "${symbols}")
    foreach(symbol IN LISTS found)
        string(STRIP "${symbol}" symbol)
        string(APPEND failures "${binary} imports ${symbol}\n")
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "A format's samples would follow the system's math library:\n${failures}")
endif()
message(STATUS "no tan, atan or pow imported by ${BINARIES}")
