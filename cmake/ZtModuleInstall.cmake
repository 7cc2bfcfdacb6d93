# The module kit as a package, component kit:
# cmake --install <build> --component kit --prefix <dir> puts
#
#   include/ztmodule/boundary/        the host-visible C headers
#   include/ztmodule/framework/       the module framework's headers
#   include/ztmodule/host/testhost/   the test host, for a module's own unit tests
#   lib/ztmodule/                     the framework's objects, the test host library
#   lib/cmake/ZtModule/               the package: zt_add_module, its plug-in
#                                     assembly, the toolchain file for win32
#   bin/                              ztvalidate, and zthost where it is built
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
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZtModuleConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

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
            DESTINATION ${_zt_package_dir} COMPONENT ${COMPONENT})
endfunction()

set_target_properties(zt_testhost PROPERTIES EXPORT_NAME testhost)
zt_install_kit_files(kit ZtModuleTargets)
install(TARGETS ${ZT_PACKAGE_TOOLS} RUNTIME DESTINATION bin COMPONENT kit)
