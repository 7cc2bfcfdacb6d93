# What a part of the build needs from the machine. A part that is switched on
# and misses something stops the configure, naming the Debian package that
# provides it and the option that leaves the part out; it is never skipped
# with a note that scrolls past.
#
#   krakle_require(<found-variable> PART <part> NEEDS <what> PACKAGE <package>
#                  [OPTION <option> [WITHOUT <what the option leaves out>]])
#
# <found-variable> is what find_path, find_library, find_program or
# find_package set (false, or ending in -NOTFOUND, when nothing was found).
# WITHOUT is <part> unless the option leaves out more.
function(krakle_require found)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PART;NEEDS;PACKAGE;OPTION;WITHOUT" "")
    if(${found})
        return()
    endif()
    set(text "${arg_PART} needs ${arg_NEEDS}, which this machine lacks. Install the Debian package "
             "${arg_PACKAGE} (scripts/setup.sh installs every package the build uses)")
    if(NOT arg_WITHOUT)
        set(arg_WITHOUT ${arg_PART})
    endif()
    if(arg_OPTION)
        list(APPEND text ", or configure with -D${arg_OPTION}=OFF to build without ${arg_WITHOUT}")
    endif()
    string(JOIN "" text ${text})
    message(FATAL_ERROR "${text}.")
endfunction()
