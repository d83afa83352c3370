# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix: the programs, the desktop entry with its icon,
# the README and the licence. CPack builds a Debian package of the same; its dependencies are
# the packages of the libraries the programs link (found by dpkg-shlibdeps), plus the Qt
# platform plugins that a windowed Qt program loads at run time.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmax)

foreach(program velmax velmax-cli norvane-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET velmax)
  # The settings of an installed velmax live in the user's configuration folder: the
  # program knows it is installed by this entry beside its bin folder.
  install(FILES data/velmax.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/velmax.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmax developers")
set(CPACK_PACKAGE_CONTACT "Velmax developers <velmax@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Host program of the Norvane bench instrument (oscilloscope, outputs, Lua)")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libfftw3-single3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
include(CPack)
