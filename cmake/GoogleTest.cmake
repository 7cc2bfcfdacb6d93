# GoogleTest: the installed package on the native target; built from the
# Debian source package (/usr/src/googletest) for the 32-bit targets, so its
# objects have the same layout and calling convention as the tests.
include(GoogleTest)
if(KRAKLE_GTEST_SOURCE)
    if(EXISTS ${KRAKLE_GTEST_SOURCE}/CMakeLists.txt)
        set(krakle_gtest_source_found TRUE)
    endif()
    krakle_require(krakle_gtest_source_found PART "the tests" NEEDS "GoogleTest's source tree in ${KRAKLE_GTEST_SOURCE}"
                   PACKAGE googletest OPTION KRAKLE_TESTS)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    add_subdirectory(${KRAKLE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    if(NOT TARGET GTest::gtest_main)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
else()
    find_package(GTest)
    krakle_require(GTest_FOUND PART "the tests" NEEDS "GoogleTest" PACKAGE libgtest-dev OPTION KRAKLE_TESTS)
endif()

# One test binary. Under an emulator (wine) the binary is one CTest test, so
# wine starts once per binary; elsewhere every test case is its own CTest test.
# Tests run in the build directory, next to Module.ztp.
function(krakle_add_gtest target)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestPrecision.cpp)
    zt_warnings(${target})
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    endif()
endfunction()
