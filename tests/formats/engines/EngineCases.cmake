# Krakle in the sound engines: scsynth (non-real-time mode, scores written by
# sc_score) and csound render it, and zthost renders the same through
# Module.ztp; the files must be equal to the bit (engine-case.sh). Included
# by the format tests' CMakeLists.txt, with its format_env and its inputs.
set(engine_dir ${CMAKE_CURRENT_LIST_DIR})

add_executable(sc_score ${engine_dir}/ScScore.cpp)
zt_warnings(sc_score)
add_executable(flush_subnormals ${engine_dir}/FlushSubnormals.cpp)
target_include_directories(flush_subnormals PRIVATE ${ZTHOST_SNDFILE_INCLUDE})
target_link_libraries(flush_subnormals PRIVATE ${ZTHOST_SNDFILE_LIBRARY})
zt_warnings(flush_subnormals)

set(engine_env ${format_env}
    SC_SCORE=$<TARGET_FILE:sc_score>
    FLUSH=$<TARGET_FILE:flush_subnormals>
    SC_DIR=${KRAKLE_SC_DIR}
    CSOUND_DIR=${KRAKLE_CSOUND_DIR}
    CSOUND_EXAMPLE=${PROJECT_SOURCE_DIR}/formats/csound/krakle.csd
    ENGINE_DIR=${engine_dir})

# engine_case(NAME PROGRAM PACKAGE): the case runs PROGRAM, from the Debian package PACKAGE.
function(engine_case name program package)
    find_program(ENGINE_PROGRAM_${program} ${program})
    krakle_require(ENGINE_PROGRAM_${program} PART "the engines' tests" NEEDS "${program}" PACKAGE ${package}
                   OPTION KRAKLE_FORMATS WITHOUT "the format wrappers and their tests")
    add_test(NAME formats_${name} COMMAND bash ${engine_dir}/engine-case.sh ${name})
    set_tests_properties(formats_${name} PROPERTIES ENVIRONMENT "${engine_env}"
                         FIXTURES_REQUIRED format_inputs LABELS real-host)
endfunction()

engine_case(sc_matches_zthost scsynth supercollider-server)
engine_case(sc_bad_input scsynth supercollider-server)
engine_case(sc_class_and_help sclang supercollider-language)
engine_case(sc_valgrind valgrind valgrind)
engine_case(csound_example_matches_zthost csound csound)
engine_case(csound_matches_zthost csound csound)
engine_case(csound_opcode_dir csound csound)
engine_case(csound_bad_input csound csound)
