# The module kit as a package, component kit:
# cmake --install <build> --component kit --prefix <dir> puts
#
#   include/ztmodule/boundary/        the host-visible C headers
#   include/ztmodule/framework/       the module framework's headers
#   include/ztmodule/host/testhost/   the test host, for a module's own unit tests
#   lib/ztmodule/                     the framework's objects, the test host library
#   lib/cmake/ZtModule/               the package: zt_add_module, its plug-in
#                                     assembly, the toolchain file for win32
#   bin/                              ztvalidate, and zthost where it is built;
#                                     zt-new-module (not on win32)
#   share/ztmodule/template/          the template project zt-new-module copies
#
# (cpack -G DEB packs the same but bin/ as krakle-dev, whose tools are
# krakle's: packaging/deb/.)
#
# and a module author's project says find_package(ZtModule REQUIRED). The
# package is for the platform it was built for: a win32 build installs a
# win32 kit, whose tools run under wine.
include(CMakePackageConfigHelpers)

set(_zt_package_dir lib/cmake/ZtModule)

set(ZT_PACKAGE_TOOLS ztvalidate)
if(TARGET zthost)
    list(APPEND ZT_PACKAGE_TOOLS zthost)
endif()
set(ZT_PACKAGE_EXECUTABLE_SUFFIX ${CMAKE_EXECUTABLE_SUFFIX})
set(ZT_PACKAGE_SYSTEM_NAME ${CMAKE_SYSTEM_NAME})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZtModuleConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/ZtModuleConfig.cmake INSTALL_DESTINATION ${_zt_package_dir})
# The version file refuses a project built for another system or pointer
# size before it compares versions, so that find_package goes on to the next
# kit (the Linux kit in /usr and the win32 one in /usr/i686-w64-mingw32 side
# by side) instead of stopping at the first one it meets.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZtModuleVersionNumber.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
configure_file(${PROJECT_SOURCE_DIR}/cmake/ZtModuleConfigVersion.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/ZtModuleConfigVersion.cmake @ONLY)

# The kit's files but the tools, in install component COMPONENT, the targets
# through export set EXPORT (one set per component: a target enters a set
# once). The kit component calls it here; the Debian -dev package calls it
# again for a component of its own, whose tools come from the krakle package.
function(zt_install_kit_files COMPONENT EXPORT)
    set(_zt_package_dir lib/cmake/ZtModule)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/boundary/ DESTINATION include/ztmodule/boundary COMPONENT ${COMPONENT}
            FILES_MATCHING PATTERN "*.h")
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/framework/ DESTINATION include/ztmodule/framework COMPONENT ${COMPONENT}
            FILES_MATCHING PATTERN "*.h")
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/testhost/ DESTINATION include/ztmodule/host/testhost
            COMPONENT ${COMPONENT} FILES_MATCHING PATTERN "*.h" PATTERN "Bits.h" EXCLUDE)

    install(TARGETS krakle_boundary krakle_framework zt_testhost EXPORT ${EXPORT} COMPONENT ${COMPONENT}
            OBJECTS DESTINATION lib/ztmodule/objects
            ARCHIVE DESTINATION lib/ztmodule)
    install(EXPORT ${EXPORT} FILE ZtModuleTargets.cmake NAMESPACE ZtModule:: DESTINATION ${_zt_package_dir}
            COMPONENT ${COMPONENT})

    install(FILES
                ${PROJECT_SOURCE_DIR}/cmake/ZtModule.cmake
                ${PROJECT_SOURCE_DIR}/cmake/Warnings.cmake
                ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake
                ${PROJECT_SOURCE_DIR}/cmake/ExpectRun.cmake
                ${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
            DESTINATION ${_zt_package_dir} COMPONENT ${COMPONENT})
    install(FILES
                ${PROJECT_SOURCE_DIR}/plugin/DllMain.cpp
                ${PROJECT_SOURCE_DIR}/plugin/Module.def.in
                ${PROJECT_SOURCE_DIR}/plugin/exports.map
            DESTINATION ${_zt_package_dir}/plugin COMPONENT ${COMPONENT})
    install(FILES ${PROJECT_BINARY_DIR}/ZtModuleConfig.cmake ${PROJECT_BINARY_DIR}/ZtModuleConfigVersion.cmake
                  ${PROJECT_BINARY_DIR}/ZtModuleVersionNumber.cmake
            DESTINATION ${_zt_package_dir} COMPONENT ${COMPONENT})
    # The template and the command that starts a module from it. The template
    # is the command's data, so it lives in share/ztmodule, not among the docs
    # (which a system may leave out).
    if(NOT WIN32)
        install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/template/ DESTINATION share/ztmodule/template
                COMPONENT ${COMPONENT} PATTERN "build*" EXCLUDE)
        install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/new-module.sh DESTINATION bin RENAME zt-new-module
                COMPONENT ${COMPONENT})
    endif()
endfunction()

set_target_properties(zt_testhost PROPERTIES EXPORT_NAME testhost)
zt_install_kit_files(kit ZtModuleTargets)
install(TARGETS ${ZT_PACKAGE_TOOLS} RUNTIME DESTINATION bin COMPONENT kit)
