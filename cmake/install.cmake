# What `cmake --install` puts in the prefix, and the Debian package CPack makes
# of the same: the five tools in bin/; KOVROM.COM, the board profiles, the
# schemas of the tools' JSON outputs and the demo image under share/kovrom/.
# The tools find the boards from their own folder (src/sim/board.cpp), so
# nothing installed refers back to the build.

install(TARGETS kovsim kovimg kovcut kovprofile kovpreflight RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/boards/ DESTINATION ${KOVROM_INSTALL_BOARDS_DIR}
        FILES_MATCHING PATTERN "*.toml")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/schemas/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kovrom/schemas
        FILES_MATCHING PATTERN "*.schema.json")
install(FILES ${KOVROM_DEMO_ROM} DESTINATION ${CMAKE_INSTALL_DATADIR}/kovrom/demo)
if(TARGET kovrom_com)
  install(FILES ${KOVROM_COM} DESTINATION ${CMAKE_INSTALL_DATADIR}/kovrom)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovrom)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "flash-ROM update utility for DOS (KOVROM.COM) and its simulated PC (kovsim)")
set(CPACK_PACKAGE_CONTACT "KOVROM developers <kovrom@localhost>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The tools are built with debug information; the package holds them stripped.
set(CPACK_STRIP_FILES ON)
# The shared libraries the tools link (libunicorn, libstdc++ and the C library)
# become the package's dependencies, found by dpkg-shlibdeps.
find_program(KOVROM_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KOVROM_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libunicorn2, libstdc++6, libc6")
endif()
include(CPack)
