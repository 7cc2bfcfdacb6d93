# Configures a scratch build tree of the project whose cache holds an empty
# CMAKE_CXX_FLAGS_RELWITHDEBINFO (what an early, failed configure leaves
# behind) and checks that every compile of module code (framework/, noise/,
# plugin/, examples/) still ends up at -O2 or above (-O3 where a unit asks for
# it): the last -O flag on its command line. Nothing is built.
# Run as: cmake -DSOURCE_DIR=<dir> -DSCRATCH=<dir> [-DTOOLCHAIN=<file>] -P CheckModuleOptimisation.cmake
file(REMOVE_RECURSE ${SCRATCH})
set(args -S ${SOURCE_DIR} -B ${SCRATCH}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=
    -DCMAKE_C_FLAGS_RELWITHDEBINFO:STRING=
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    -DKRAKLE_TESTS=OFF -DKRAKLE_TOOLS=OFF -DKRAKLE_BENCH=OFF)
if(TOOLCHAIN)
    list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${args} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
    message(FATAL_ERROR "the scratch configure failed:\n${out}${err}")
endif()

file(READ ${SCRATCH}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(checked 0)
foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(NOT file MATCHES "/(framework|noise|plugin|examples)/[^/]+(/[^/]+)?\\.cpp$")
        continue()
    endif()
    string(JSON command GET "${commands}" ${i} command)
    string(REGEX MATCHALL "(^| )[-/]O[0-9sgz]?( |$)" levels "${command}")
    list(GET levels -1 level)
    string(STRIP "${level}" level)
    if(NOT level MATCHES "^[-/]O[23]$")
        message(FATAL_ERROR "${file} compiles at '${level}', not -O2 or -O3:\n${command}")
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
    message(FATAL_ERROR "no module source found in ${SCRATCH}/compile_commands.json")
endif()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "${checked} compiles of module code at -O2 or -O3 with an empty CMAKE_CXX_FLAGS_RELWITHDEBINFO")
