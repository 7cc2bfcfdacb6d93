# Building a plug-in module (a .ztp file) with the framework, from our own
# tree, from an author's project that adds our checkout with
# add_subdirectory, or from the installed package (find_package(ZtModule)).
#
#   zt_add_module(<target> SOURCES <file>... [LINK <library>...] [OUTPUT_NAME <stem>]
#                 [VALIDATE] [VALIDATE_SEED <n>] [RENDER <zthost render option>...]
#                 [RENDER_OUTPUT <regex>])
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
# ZtModule::framework; OBJECT libraries put their objects straight into the
# module.
#
# Tests, registered with CTest (enable_testing() first):
#   <target>_exports     the built file as a host sees it: its two exports,
#                        and on Windows the file name in its export directory
#                        (cmake/CheckExports.cmake); with our own tests on,
#                        or with VALIDATE or RENDER
#   <target>_ztvalidate  VALIDATE: every check of ztvalidate on the built file
#                        (under the cross-compiling emulator, wine, on win32),
#                        with the seed VALIDATE_SEED (default 1), so that every
#                        run gives the same verdict; ztvalidate prints the seed
#                        with it
#   <target>_render      RENDER: zthost render of the built file with the
#                        options given (e.g. --frames 4096 --set Gain=0.5);
#                        exit status 0, and the output matching RENDER_OUTPUT
#                        when given. Only where zthost is built (not on win32).
#
#   zt_module_code(<target>)
#
# gives a library whose code goes into a module the same compile settings.

# Everything the functions need is found from this file's own folder, never
# from variables of the directory that included it.
if(NOT COMMAND zt_warnings)
    include(${CMAKE_CURRENT_LIST_DIR}/Warnings.cmake)
endif()

# The plug-in assembly (load notification, .def template, version script):
# plugin/ beside this file when installed, ../plugin in our tree.
function(_zt_plugin_dir out)
    set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plugin)
    if(NOT EXISTS ${dir}/exports.map)
        set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../plugin)
    endif()
    get_filename_component(dir ${dir} ABSOLUTE)
    set(${out} ${dir} PARENT_SCOPE)
endfunction()

# A tool of the kit as a command line: the installed package's imported
# executable or our tree's target, behind the cross-compiling emulator.
function(_zt_tool out name)
    if(TARGET ZtModule::${name})
        set(command $<TARGET_FILE:ZtModule::${name}>)
    else()
        set(command $<TARGET_FILE:${name}>)
    endif()
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        set(command ${CMAKE_CROSSCOMPILING_EMULATOR} ${command})
    endif()
    set(${out} ${command} PARENT_SCOPE)
endfunction()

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
    cmake_parse_arguments(PARSE_ARGV 1 ZT "VALIDATE" "OUTPUT_NAME;RENDER_OUTPUT;VALIDATE_SEED" "SOURCES;LINK;RENDER")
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
    _zt_plugin_dir(plugin_dir)
    set(cmake_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})

    add_library(${target} SHARED ${ZT_SOURCES})
    target_link_libraries(${target} PRIVATE ${ZT_LINK} ${CMAKE_DL_LIBS})
    target_compile_features(${target} PRIVATE cxx_std_17)
    if(MSVC)
        set_target_properties(${target} PROPERTIES MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    endif()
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
        configure_file(${plugin_dir}/Module.def.in ${def} @ONLY)
        target_sources(${target} PRIVATE ${plugin_dir}/DllMain.cpp ${def})
        if(MINGW)
            target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                                -Wl,--kill-at -Wl,--no-undefined)
        endif()
    else()
        target_link_options(${target} PRIVATE
            -Wl,--version-script=${plugin_dir}/exports.map -Wl,--no-undefined)
        set_target_properties(${target} PROPERTIES LINK_DEPENDS ${plugin_dir}/exports.map)
    endif()

    if(KRAKLE_TESTS OR ZT_VALIDATE OR DEFINED ZT_RENDER)
        if(WIN32)
            find_program(KRAKLE_OBJDUMP NAMES i686-w64-mingw32-objdump objdump REQUIRED)
        else()
            find_program(KRAKLE_OBJDUMP NAMES objdump REQUIRED)
        endif()
        add_test(NAME ${target}_exports
            COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DFILE_NAME=${file_name}
                    -DOBJDUMP=${KRAKLE_OBJDUMP} -DWINDOWS=${WIN32}
                    -P ${cmake_dir}/CheckExports.cmake)
    endif()
    if(DEFINED ZT_VALIDATE_SEED AND NOT ZT_VALIDATE_SEED MATCHES "^[0-9]+$")
        message(FATAL_ERROR "zt_add_module(${target}): VALIDATE_SEED ${ZT_VALIDATE_SEED} is not a whole number")
    endif()
    if(DEFINED ZT_VALIDATE_SEED AND NOT ZT_VALIDATE)
        message(FATAL_ERROR "zt_add_module(${target}): VALIDATE_SEED without VALIDATE")
    endif()
    if(NOT DEFINED ZT_VALIDATE_SEED)
        set(ZT_VALIDATE_SEED 1)
    endif()
    if(ZT_VALIDATE)
        _zt_tool(validator ztvalidate)
        # By its name, from its folder: on Windows an absolute Unix path
        # reads as a /option.
        add_test(NAME ${target}_ztvalidate COMMAND ${validator} $<TARGET_FILE_NAME:${target}> --seed ${ZT_VALIDATE_SEED}
                 WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>)
        set_tests_properties(${target}_ztvalidate PROPERTIES TIMEOUT 600)
    endif()
    if(DEFINED ZT_RENDER AND (TARGET ZtModule::zthost OR TARGET zthost OR KRAKLE_TOOLS) AND NOT WIN32)
        _zt_tool(host zthost)
        if(NOT DEFINED ZT_RENDER_OUTPUT)
            set(ZT_RENDER_OUTPUT ".")
        endif()
        add_test(NAME ${target}_render
            COMMAND ${CMAKE_COMMAND}
                    "-DCOMMAND=${host};render;$<TARGET_FILE_NAME:${target}>;-o;${target}-render.wav;${ZT_RENDER}"
                    -DSTATUS=0 "-DOUTPUT=${ZT_RENDER_OUTPUT}" -P ${cmake_dir}/ExpectRun.cmake
            WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>)
    endif()
endfunction()
