# The VST3 and CLAP plug-ins from Debian's dpf-source (DPF 1.6), built as
# DPF's own Makefiles build them: our plug-in class and DPF's wrapper
# (DistrhoPluginMain.cpp with DISTRHO_PLUGIN_TARGET_VST3 or _CLAP) in one
# shared object, exporting only the format's entry points. DPF's CMake
# support (dpf_add_plugin) knows no CLAP, hence this file. Natively and
# cross-compiled with mingw-w64 (the static runtime comes from the top
# CMakeLists.txt's link options).
#
#   krakle_dpf_plugins(NAME <file name> TARGET <target prefix> INFO <folder of DistrhoPluginInfo.h>
#                      SOURCES <plug-in sources> LIBRARIES <libraries>)
# makes <prefix>_vst3: ${CMAKE_BINARY_DIR}/vst3/<name>.vst3 (the bundle, its
# binary under Contents/<arch>-linux/<name>.so or Contents/<arch>-win/<name>.vst3)
# and <prefix>_clap: ${CMAKE_BINARY_DIR}/clap/<name>.clap, whose entry is
# ours (ClapEntry.cpp: the song position as DPF's timeline frame, parameter
# events from their own sample) in front of DPF's. The VST3's factory is
# ours too (Vst3Entry.cpp: parameter points from their own sample, the
# declared defaults exact, and what hosts do wrong kept from DPF's wrapper).

find_path(KRAKLE_DPF_DIR distrho/DistrhoPluginMain.cpp PATHS /usr/share/dpf NO_CMAKE_FIND_ROOT_PATH)
krakle_require(KRAKLE_DPF_DIR PART "the VST3 and CLAP plug-ins" NEEDS "DPF (distrho/DistrhoPluginMain.cpp)"
               PACKAGE dpf-source OPTION KRAKLE_FORMATS WITHOUT "the LV2, VST3 and CLAP plug-ins and the Pd external")

# The architecture folder of a VST3 bundle.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(KRAKLE_VST3_ARCH x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
    set(KRAKLE_VST3_ARCH x86)
else()
    set(KRAKLE_VST3_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()

function(krakle_dpf_plugins)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TARGET;INFO" "SOURCES;LIBRARIES")
    foreach(format vst3 clap)
        string(TOUPPER ${format} upper)
        set(target ${arg_TARGET}_${format})
        add_library(${target} MODULE ${arg_SOURCES} ${KRAKLE_DPF_DIR}/distrho/DistrhoPluginMain.cpp)
        target_include_directories(${target} PRIVATE ${arg_INFO} ${KRAKLE_DPF_DIR}/distrho)
        target_compile_definitions(${target} PRIVATE DISTRHO_PLUGIN_TARGET_${upper}=1)
        target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
        # DPF's entry (CLAP) or factory (VST3) under another name, behind ours
        # (ClapEntry.cpp, Vst3Entry.cpp). The renames are one property of
        # DPF's source, shared by every target of this folder.
        if(format STREQUAL "clap")
            set(entry ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ClapEntry.cpp)
        else()
            set(entry ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Vst3Entry.cpp)
        endif()
        target_sources(${target} PRIVATE ${entry})
        target_include_directories(${target} PRIVATE ${KRAKLE_DPF_DIR}/distrho/src)
        set_source_files_properties(${KRAKLE_DPF_DIR}/distrho/DistrhoPluginMain.cpp TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_DEFINITIONS "clap_entry=krakle_dpf_clap_entry;GetPluginFactory=krakle_dpf_vst3_factory")
        zt_module_code(${target})
        if(WIN32)
            # DPF's list of the entry points, as MinGW's linker takes a .def file.
            target_sources(${target} PRIVATE ${KRAKLE_DPF_DIR}/utils/symbols/${format}.def)
        elseif(NOT APPLE)
            target_link_options(${target} PRIVATE -Wl,--no-undefined
                                -Wl,--version-script=${KRAKLE_DPF_DIR}/utils/symbols/${format}.version)
            target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
        endif()
        # Our sources keep our warnings; DPF's wrapper is DPF's.
        if(NOT MSVC)
            set_source_files_properties(${arg_SOURCES} ${entry} TARGET_DIRECTORY ${target} PROPERTIES
                COMPILE_OPTIONS "-Wall;-Wextra")
        endif()
    endforeach()

    set(vst3_dir ${CMAKE_BINARY_DIR}/vst3/${arg_NAME}.vst3/Contents)
    if(WIN32)
        set_target_properties(${arg_TARGET}_vst3 PROPERTIES
            OUTPUT_NAME ${arg_NAME} PREFIX "" SUFFIX ".vst3"
            LIBRARY_OUTPUT_DIRECTORY ${vst3_dir}/${KRAKLE_VST3_ARCH}-win
            RUNTIME_OUTPUT_DIRECTORY ${vst3_dir}/${KRAKLE_VST3_ARCH}-win)
    else()
        set_target_properties(${arg_TARGET}_vst3 PROPERTIES
            OUTPUT_NAME ${arg_NAME} PREFIX "" SUFFIX ".so"
            LIBRARY_OUTPUT_DIRECTORY ${vst3_dir}/${KRAKLE_VST3_ARCH}-linux)
    endif()
    set_target_properties(${arg_TARGET}_clap PROPERTIES
        OUTPUT_NAME ${arg_NAME} PREFIX "" SUFFIX ".clap"
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/clap
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/clap)
endfunction()
