# The win32 kit as a Debian package: in build/win32, cpack -G DEB makes
# krakle-dev-win32_<version>_all.deb, the kit component of this build (the
# headers, the framework built with mingw-w64 for i686, the test host,
# ztvalidate.exe and the ZtModule package with its toolchain file) under
# /usr/i686-w64-mingw32, the root a mingw-w64 i686 toolchain searches, where
# Debian's own mingw-w64 libraries live. find_package(ZtModule) of a cross
# build finds it there with no CMAKE_PREFIX_PATH; the Linux kit in /usr is
# refused by its version file for the other system, and this one by a native
# build. Architecture all: its files are Windows files, the same whatever
# machine installs them. (cpack -G ZIP, or the package target, still makes
# the release zip: packaging/deb/Win32KitCPack.cmake.in chooses per
# generator.) Included from the top CMakeLists.txt, before include(CPack).
find_program(KRAKLE_GZIP gzip)
krakle_require(KRAKLE_GZIP PART "the win32 kit's Debian package" NEEDS gzip PACKAGE gzip)

set(VERSION ${PROJECT_VERSION})
set(KRAKLE_DEB_MAINTAINER "The Krakle developers <krakle@example.org>" CACHE STRING
    "The Maintainer field of the Debian package")
set(MAINTAINER ${KRAKLE_DEB_MAINTAINER})
set(_zt_deb_dir ${CMAKE_BINARY_DIR}/packaging/deb)
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/changelog ${_zt_deb_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${_zt_deb_dir}/changelog.gz
                   COMMAND ${KRAKLE_GZIP} -9nf -k changelog
                   DEPENDS ${_zt_deb_dir}/changelog WORKING_DIRECTORY ${_zt_deb_dir})
add_custom_target(krakle_win32_deb_files ALL DEPENDS ${_zt_deb_dir}/changelog.gz)
# The doc folder Debian wants, beside the kit (installed under its own prefix).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/copyright ${_zt_deb_dir}/changelog.gz
        DESTINATION share/doc/krakle-dev-win32 COMPONENT win32doc EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/krakle-dev-win32.lintian-overrides
        DESTINATION share/lintian/overrides RENAME krakle-dev-win32 COMPONENT win32doc EXCLUDE_FROM_ALL)

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/Win32KitCPack.cmake)
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/Win32KitCPack.cmake.in ${CPACK_PROJECT_CONFIG_FILE} @ONLY)
