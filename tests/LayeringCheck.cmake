# The tree's layers, from the code's own includes and links: boundary/, then
# framework/, then the format-free noise library (noise/ but CauchyNoise),
# then what stands on them (CauchyNoise, plugin/, formats/, host/ and the
# rest). Fails, naming the file and the include, when:
#   - the noise library's targets link anything but their own code (DSP_LINKS);
#   - a file of a lower layer includes one of a higher layer (boundary/ only
#     boundary/, framework/ boundary/ and framework/, the noise library only
#     noise/);
#   - a file outside formats/web/ includes one inside it;
#   - an include climbs with "../": a file of another folder is written from
#     the root ("noise/NoiseGenerator.h"), a folder's own by its name.
#   cmake -DSOURCE_DIR=<root> "-DDSP_LINKS=<a;b>" -P LayeringCheck.cmake
cmake_policy(SET CMP0009 NEW)
set(failures "")

foreach(link IN LISTS DSP_LINKS)
    if(link AND NOT link STREQUAL "krakle_dsp_code")
        string(APPEND failures "the noise library links ${link}\n")
    endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.c ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.cc)
list(FILTER sources EXCLUDE REGEX "^(build|out|\\.git)/|/node_modules/")

foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    if(source MATCHES "^boundary/")
        set(allowed "^[^/]+$")
    elseif(source MATCHES "^framework/")
        set(allowed "^(boundary/|framework/)|^[^/]+$")
    elseif(source MATCHES "^noise/" AND NOT source MATCHES "^noise/CauchyNoise\\.")
        set(allowed "^noise/")
    else()
        set(allowed "")
    endif()
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
        if(included MATCHES "(^|/)\\.\\./")
            string(APPEND failures "${source}: #include \"${included}\" climbs out of its folder\n")
        endif()
        if(allowed AND NOT included MATCHES "${allowed}")
            string(APPEND failures "${source}: #include \"${included}\" reaches above its layer\n")
        endif()
        if(included MATCHES "^formats/web/" AND NOT source MATCHES "^formats/web/")
            string(APPEND failures "${source}: #include \"${included}\" reaches into the browser format\n")
        endif()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "The layers are crossed:\n${failures}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files keep to their layers")
