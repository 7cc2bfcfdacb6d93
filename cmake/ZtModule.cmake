# Building a plug-in module (a .ztp file) with the framework.
#
#   zt_add_module(<target> SOURCES <file>... [LINK <library>...] [OUTPUT_NAME <stem>])
#
# makes <stem>.ztp (default: <target>.ztp) in the top of the build tree: a
# shared library exporting exactly getModuleProperties and makeModule,
# undecorated (a .def file on Windows, a version script elsewhere), with the
# C++ runtime linked in statically on Windows, hidden visibility for
# everything else, the module code's own optimisation level, and the load
# notification that sets 53-bit x87 precision on Windows. The sources must
# define the two exports (boundary/Exports.h declares them;
# ZT_MODULE_EXPORTS of framework/ModuleExports.h defines them for one module
# class). LINK names the libraries the module is made of, e.g.
# krakle_framework; OBJECT libraries put their objects straight into the
# module.
#
# With tests enabled, CTest checks the built file as a host sees it:
# <target>_exports (cmake/CheckExports.cmake).
#
#   zt_module_code(<target>)
#
# gives a library whose code goes into a module the same compile settings.

set(ZT_PLUGIN_DIR ${CMAKE_CURRENT_LIST_DIR}/../plugin)
set(ZT_CHECK_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/CheckExports.cmake)

# The optimisation level travels with the targets, after the cache's
# CMAKE_CXX_FLAGS_<CONFIG> on the command line: a cache left empty by an
# early failed configure still builds an optimised plug-in. Debug builds keep
# theirs.
function(zt_module_code target)
    if(MSVC)
        target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:/O2>)
    else()
        target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O2>)
    endif()
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        POSITION_INDEPENDENT_CODE ON)
endfunction()

function(zt_add_module target)
    cmake_parse_arguments(PARSE_ARGV 1 ZT "" "OUTPUT_NAME" "SOURCES;LINK")
    if(NOT ZT_SOURCES)
        message(FATAL_ERROR "zt_add_module(${target}): no SOURCES")
    endif()
    if(ZT_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "zt_add_module(${target}): unknown arguments ${ZT_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ZT_OUTPUT_NAME)
        set(ZT_OUTPUT_NAME ${target})
    endif()
    set(file_name ${ZT_OUTPUT_NAME}.ztp)
    # WebAssembly has no loadable plug-in: the browser build links the
    # module's code into its own entry instead.
    if(EMSCRIPTEN)
        return()
    endif()

    add_library(${target} SHARED ${ZT_SOURCES})
    target_link_libraries(${target} PRIVATE ${ZT_LINK} ${CMAKE_DL_LIBS})
    zt_module_code(${target})
    zt_warnings(${target})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${ZT_OUTPUT_NAME} PREFIX "" SUFFIX ".ztp"
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

    if(WIN32)
        # The export directory carries the file's own name.
        set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
        set(ZT_MODULE_FILE_NAME ${file_name})
        configure_file(${ZT_PLUGIN_DIR}/Module.def.in ${def} @ONLY)
        target_sources(${target} PRIVATE ${ZT_PLUGIN_DIR}/DllMain.cpp ${def})
        if(MINGW)
            target_link_options(${target} PRIVATE -Wl,--kill-at -Wl,--no-undefined)
        endif()
    else()
        target_link_options(${target} PRIVATE
            -Wl,--version-script=${ZT_PLUGIN_DIR}/exports.map -Wl,--no-undefined)
        set_target_properties(${target} PROPERTIES LINK_DEPENDS ${ZT_PLUGIN_DIR}/exports.map)
    endif()

    if(KRAKLE_TESTS)
        if(WIN32)
            find_program(KRAKLE_OBJDUMP NAMES i686-w64-mingw32-objdump objdump REQUIRED)
        else()
            find_program(KRAKLE_OBJDUMP NAMES objdump REQUIRED)
        endif()
        add_test(NAME ${target}_exports
            COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DFILE_NAME=${file_name}
                    -DOBJDUMP=${KRAKLE_OBJDUMP} -DWINDOWS=${WIN32} -P ${ZT_CHECK_EXPORTS})
    endif()
endfunction()
