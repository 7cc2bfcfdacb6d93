# Configures, builds and tests a module author's project the way its author
# would, in a scratch folder of its own:
#
#   cmake -DPROJECT=<source> -DSCRATCH=<dir> [-DKIT_BUILD=<our build dir>]
#         [-DKIT_SOURCE=<our checkout>] [-DTOOLCHAIN=<file>] [-DSANITIZE=<list>]
#         [-DNEW_MODULE=<script> -DNAME=<name>] -P BuildProject.cmake
#
# With KIT_BUILD, our build is first installed into SCRATCH/kit (cmake
# --install) and the project finds it with find_package; with KIT_SOURCE,
# the project adds our checkout with add_subdirectory. With NEW_MODULE, the
# project is first made by scripts/new-module.sh NAME from the template.
# TOOLCHAIN is a toolchain file, relative to the installed package or
# absolute. SANITIZE (e.g. address;undefined) builds the project with those
# sanitizers, as a kit built with them needs.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "${command}: exit status ${status}\n${out}")
    endif()
endfunction()

if(NEW_MODULE)
    run(bash ${NEW_MODULE} ${NAME} ${SCRATCH}/${NAME})
    set(PROJECT ${SCRATCH}/${NAME})
    file(GLOB_RECURSE left RELATIVE ${PROJECT} ${PROJECT}/*)
    foreach(file ${left})
        file(STRINGS ${PROJECT}/${file} mentions REGEX "[Ss]mooth")
        if(file MATCHES "[Ss]mooth" OR mentions)
            message(FATAL_ERROR "new-module.sh left the template's name in ${file}")
        endif()
    endforeach()
endif()

set(configure ${CMAKE_COMMAND} -S ${PROJECT} -B ${SCRATCH}/build -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if(KIT_BUILD)
    run(${CMAKE_COMMAND} --install ${KIT_BUILD} --prefix ${SCRATCH}/kit --component kit)
    list(APPEND configure -DCMAKE_PREFIX_PATH=${SCRATCH}/kit)
endif()
if(TOOLCHAIN AND NOT IS_ABSOLUTE ${TOOLCHAIN})
    set(TOOLCHAIN ${SCRATCH}/kit/${TOOLCHAIN})
endif()
if(TOOLCHAIN)
    list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
if(SANITIZE)
    string(REPLACE "," ";" SANITIZE "${SANITIZE}")
    list(JOIN SANITIZE "," sanitizers)
    list(APPEND configure "-DCMAKE_CXX_FLAGS=-fsanitize=${sanitizers} -fno-omit-frame-pointer"
                          "-DCMAKE_C_FLAGS=-fsanitize=${sanitizers}")
endif()
if(KIT_SOURCE)
    list(APPEND configure -DZTMODULE_SOURCE_DIR=${KIT_SOURCE})
endif()
run(${configure})
run(${CMAKE_COMMAND} --build ${SCRATCH}/build -j2)
run(${CMAKE_CTEST_COMMAND} --test-dir ${SCRATCH}/build --output-on-failure)
message(STATUS "${PROJECT}: configured, built and tested")
