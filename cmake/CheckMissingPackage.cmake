# Configures scratch build trees of the project on a machine that lacks one
# package at a time (its files hidden behind an empty find root) and checks
# that each configure stops naming the package and the option that leaves
# the part out. Nothing is built.
# Run as: cmake -DSOURCE_DIR=<dir> -DSCRATCH=<dir> -P CheckMissingPackage.cmake
cmake_policy(SET CMP0007 NEW)  # the empty fields of a case count

# Every case: name | options | what the root holds of /usr/include | package | option in the message
set(cases
    "lv2|-DKRAKLE_FORMATS=ON||lv2-dev|KRAKLE_FORMATS"
    "pd|-DKRAKLE_FORMATS=ON|lv2|puredata-dev|KRAKLE_FORMATS"
    "sndfile|-DKRAKLE_TOOLS=ON||libsndfile1-dev|KRAKLE_TOOLS"
    "benchmark|-DKRAKLE_BENCH=ON,-DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY||libbenchmark-dev|KRAKLE_BENCH")

file(REMOVE_RECURSE ${SCRATCH})
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 options)
    list(GET fields 2 kept)
    list(GET fields 3 package)
    list(GET fields 4 option)
    string(REPLACE "," ";" options "${options}")

    # The root: an empty /usr/include but for the folders the case keeps.
    set(root ${SCRATCH}/${name}/root)
    file(MAKE_DIRECTORY ${root}/usr/include)
    foreach(folder IN LISTS kept)
        file(CREATE_LINK /usr/include/${folder} ${root}/usr/include/${folder} SYMBOLIC)
    endforeach()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH}/${name}/build
                -DKRAKLE_TESTS=OFF -DKRAKLE_TOOLS=OFF -DKRAKLE_BENCH=OFF -DKRAKLE_FORMATS=OFF ${options}
                -DCMAKE_FIND_ROOT_PATH=${root} -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \n]+" " " said "${err}")  # CMake wraps the message
    if(status EQUAL 0)
        message(FATAL_ERROR "${name}: the configure went through without ${package}:\n${out}${err}")
    endif()
    string(FIND "${said}" "Install the Debian package ${package} " has_package)
    string(FIND "${said}" "-D${option}=OFF" has_option)
    if(has_package EQUAL -1 OR has_option EQUAL -1)
        message(FATAL_ERROR "${name}: the configure stops without naming ${package} and -D${option}=OFF:\n${err}")
    endif()
    message(STATUS "${name}: the configure stops and names ${package} and -D${option}=OFF")
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
