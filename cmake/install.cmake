# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix: the programs, their manual pages, the desktop
# entry with its icon, the README and the licence (component `velmax`), and the Python module
# velmax where the prefix's Python finds it (component `python`). CPack builds a Debian package
# of each, `velmax` and `python3-velmax`, that lintian passes: stripped programs, a
# machine-readable copyright file and a changelog in each package's doc folder, manual pages,
# and the maintainer of VELMAX_PACKAGE_MAINTAINER. Their dependencies are the packages of the
# libraries the programs link (found by dpkg-shlibdeps), the Qt platform plugins that a
# windowed Qt program loads at run time, and for the module its Python and numpy.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmax)
set(VELMAX_PACKAGE_MAINTAINER
    "Velmax maintainers <maintainers@users.noreply.c-seed-705057af.example>" CACHE STRING "The Debian packages' maintainer, \"Name <address>\"; a packager sets their own")

# The distribution's hardening (dpkg-buildflags with every hardening feature) on the programs
# the packages hold: fortified calls and the stack protector in their own code, in the command
# line's and the simulator's parts and in the layers under them all (core, link, instrument),
# and read-only relocations bound at start (relro, now). The build type keeps its -O and -g.
find_program(VELMAX_DPKG_BUILDFLAGS dpkg-buildflags)
if(VELMAX_DPKG_BUILDFLAGS)
  set(velmax_hardening_compile "")
  set(velmax_hardening_link "")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${VELMAX_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag ${flags})
      if(kind STREQUAL "LDFLAGS")
        list(APPEND velmax_hardening_link ${flag})
      elseif(flag MATCHES "^-D_FORTIFY_SOURCE|^-fstack-|^-fcf-protection")
        list(APPEND velmax_hardening_compile ${flag})
      endif()
    endforeach()
  endforeach()
  foreach(program velmax velmax-cli velmax_cli norvane-sim velmax_sim_server velmax_python
                  velmax_instrument velmax_link velmax_core)
    if(TARGET ${program})
      target_compile_options(${program} PRIVATE ${velmax_hardening_compile})
      target_link_options(${program} PRIVATE ${velmax_hardening_link})
    endif()
  endforeach()
endif()

set(velmax_package_files ${CMAKE_BINARY_DIR}/package-files)
set(VELMAX_VERSION ${PROJECT_VERSION})
set(VELMAX_MAINTAINER ${VELMAX_PACKAGE_MAINTAINER})
configure_file(data/debian/copyright ${velmax_package_files}/copyright @ONLY)
configure_file(data/debian/changelog ${velmax_package_files}/changelog @ONLY)

# Debian wants the changelog and the manual pages compressed with gzip -9n (no name, no time
# stamp), so that the same sources give the same package.
set(velmax_gzipped "")
foreach(page velmax velmax-cli norvane-sim)
  configure_file(data/man/${page}.1 ${velmax_package_files}/${page}.1 @ONLY)
  list(APPEND velmax_gzipped ${page}.1)
endforeach()
list(APPEND velmax_gzipped changelog)
# The README and the JSON contract are documentation large enough to go compressed too.
configure_file(README.md ${velmax_package_files}/README.md COPYONLY)
configure_file(docs/json.md ${velmax_package_files}/json.md COPYONLY)
list(APPEND velmax_gzipped README.md json.md)
set(velmax_gzip_outputs "")
foreach(file ${velmax_gzipped})
  add_custom_command(OUTPUT ${velmax_package_files}/${file}.gz
                     COMMAND gzip -9nkf ${file}
                     DEPENDS ${velmax_package_files}/${file}
                     WORKING_DIRECTORY ${velmax_package_files}
                     COMMENT "Compressing ${file} for the package" VERBATIM)
  list(APPEND velmax_gzip_outputs ${velmax_package_files}/${file}.gz)
endforeach()
add_custom_target(velmax_package_files ALL DEPENDS ${velmax_gzip_outputs})

# The files every package of ours carries in its doc folder.
function(velmax_package_docs component folder)
  install(FILES ${velmax_package_files}/copyright ${velmax_package_files}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${folder} COMPONENT ${component})
endfunction()

foreach(program velmax velmax-cli norvane-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT velmax)
    install(FILES ${velmax_package_files}/${program}.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT velmax)
  endif()
endforeach()
if(TARGET velmax)
  # The settings of an installed velmax live in the user's configuration folder: the
  # program knows it is installed by this entry beside its bin folder.
  install(FILES data/velmax.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT velmax)
  install(FILES data/velmax.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          COMPONENT velmax)
  install(FILES data/velmax.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          COMPONENT velmax)
endif()
install(FILES ${velmax_package_files}/README.md.gz ${velmax_package_files}/json.md.gz
        ${CMAKE_CURRENT_SOURCE_DIR}/docs/registers.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT velmax)
if(TARGET velmax-cli)
  install(FILES data/completion/velmax-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT velmax)
endif()
# The licence's full text beside them for an install under a prefix; a Debian package points to
# the system's copy from its copyright file instead, so this component is not packaged.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
velmax_package_docs(velmax velmax)
set(velmax_components velmax)

# The Python module: Debian's own folder under /usr, Debian's local one under /usr/local, and
# elsewhere (~/.local, a virtual environment) the site-packages folder that Python adds for
# such a prefix. Chosen when installing, since `cmake --install --prefix` may change it.
if(TARGET velmax_python)
  set(velmax_python_dir ${CMAKE_BINARY_DIR}/python/velmax)
  file(WRITE ${velmax_package_files}/METADATA
       "Metadata-Version: 2.1\nName: velmax\nVersion: ${PROJECT_VERSION}\n"
       "Summary: The Norvane bench instrument from Python, on the engine of the Velmax window\n"
       "License: GPL-3.0-or-later\nRequires-Python: >=3.9\nRequires-Dist: numpy\n")
  install(CODE "
    set(velmax_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    if(velmax_prefix MATCHES \"(^|/)usr/?$\")
      set(velmax_site lib/python3/dist-packages)
    elseif(velmax_prefix MATCHES \"(^|/)usr/local/?$\")
      set(velmax_site lib/python${VELMAX_PYTHON_VERSION}/dist-packages)
    else()
      set(velmax_site lib/python${VELMAX_PYTHON_VERSION}/site-packages)
    endif()
    set(velmax_to \"\${velmax_prefix}/\${velmax_site}/velmax\")
    file(INSTALL DESTINATION \"\${velmax_to}\" TYPE FILE FILES
         \"${velmax_python_dir}/__init__.py\" \"${velmax_python_dir}/__init__.pyi\"
         \"${velmax_python_dir}/py.typed\")
    file(INSTALL DESTINATION \"\${velmax_to}\" TYPE SHARED_LIBRARY
         FILES \"$<TARGET_FILE:velmax_python>\")
    # The distribution's record beside it, as pip writes one: importlib.metadata and pip show
    # know the module and its version.
    file(INSTALL DESTINATION \"\${velmax_prefix}/\${velmax_site}/velmax-${PROJECT_VERSION}.dist-info\"
         TYPE FILE FILES \"${velmax_package_files}/METADATA\")
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                      \"\$ENV{DESTDIR}\${velmax_to}/$<TARGET_FILE_NAME:velmax_python>\")
    endif()
  " COMPONENT python)
  velmax_package_docs(python python3-velmax)
  list(APPEND velmax_components python)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmax developers")
set(CPACK_PACKAGE_CONTACT ${VELMAX_PACKAGE_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${velmax_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

set(CPACK_DEBIAN_VELMAX_PACKAGE_NAME velmax)
set(CPACK_DEBIAN_VELMAX_PACKAGE_SECTION electronics)
# libfftw3-single3 comes from dpkg-shlibdeps, which finds the programs link it.
set(CPACK_DEBIAN_VELMAX_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_VELMAX_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
set(CPACK_DEBIAN_VELMAX_DESCRIPTION
    "host program of the Norvane bench instrument
Velmax drives the Norvane bench instrument over its USB serial port or the
network: a two-channel oscilloscope with cursors and automatic measurements,
live analog readings, ten digital lines, a DAC waveform generator with DC
voltage and current outputs, an adjustable target supply and a Lua
interpreter. It finds instruments on the network, sets their clock and
network settings, upgrades their firmware and calibrates them.

The package holds the window velmax, the command line velmax-cli for scripts
and test benches, and the virtual instrument norvane-sim, which answers like
the real one so that everything can be tried without hardware.")

if(TARGET velmax_python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-velmax)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The extension is built for one Python version: from it up to the next.
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" velmax_python_minor "${VELMAX_PYTHON_VERSION}")
  math(EXPR velmax_python_next "${velmax_python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${VELMAX_PYTHON_VERSION}), python3 (<< 3.${velmax_python_next}), python3-numpy, libhdf5-103-1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "velmax, python3-matplotlib")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "Norvane bench instrument from Python
The Python module velmax drives the Norvane bench instrument with the same
link engine as the Velmax window and velmax-cli: captures of both channels as
numpy arrays with the window's measurements, the waveform generator and the DC
outputs, the target supply, the digital lines, the live readings, Lua, and the
search for instruments on the network. Errors are Python exceptions.")
endif()
include(CPack)
