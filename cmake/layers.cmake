# SPDX-License-Identifier: GPL-3.0-or-later
# The layer rule, stated once. One row per folder of the program, lowest first: the folders its
# files may include besides its own (and so the libraries its library links), and whether it
# may use Qt (QT) and the chart library (QCUSTOMPLOT). No row lists a folder above it, so no
# arrow runs back up and there is no circle; no feature folder lists another.
#
# Every folder includes from the repository root ("link/device_link.h"), so the compiler alone
# would let any file include any other. From this table:
#   - velmax_library() (cmake/targets.cmake) links a folder's library to its row's libraries;
#   - check_layers.cmake fails the build, and the test Layers.Includes, on an include across a
#     row (a folder, Qt or QCustomPlot, in quotes or in angle brackets);
#   - the test Layers.ReadmeTable compares the table in README.md with this one.
# tests/, bench/ and fuzz/ have no row: they may include anything.
#
# This file only sets variables, so that check_layers.cmake can read it in script mode.
set(VELMAX_LAYERS "")
set(VELMAX_FEATURE_FOLDERS "")
macro(velmax_layer folder)
  cmake_parse_arguments(velmax_row "FEATURE;QT;QCUSTOMPLOT" "" "USES" ${ARGN})
  list(APPEND VELMAX_LAYERS ${folder})
  set(VELMAX_USES_${folder} ${velmax_row_USES})
  set(VELMAX_QT_${folder} ${velmax_row_QT})
  set(VELMAX_QCUSTOMPLOT_${folder} ${velmax_row_QCUSTOMPLOT})
  if(velmax_row_FEATURE)
    list(APPEND VELMAX_FEATURE_FOLDERS ${folder})
  endif()
endmacro()

#            folder                 may use                                      Qt
velmax_layer(core)
velmax_layer(link                   USES core)
velmax_layer(instrument             USES link core)
velmax_layer(cli                    USES instrument link core)
velmax_layer(python                 USES instrument link core)
velmax_layer(sim                    USES core)
velmax_layer(widgets                USES core                                    QT)
velmax_layer(platform               USES link core                               QT)
velmax_layer(scope          FEATURE USES platform widgets link core              QT QCUSTOMPLOT)
velmax_layer(outputs        FEATURE USES platform widgets link core              QT)
velmax_layer(lua            FEATURE USES platform widgets link core              QT)
velmax_layer(maintenance    FEATURE USES platform widgets link core              QT)
velmax_layer(calibration    FEATURE USES platform widgets link core              QT)
velmax_layer(dio            FEATURE USES platform widgets link core              QT)
velmax_layer(readouts       FEATURE USES platform widgets link core              QT QCUSTOMPLOT)
velmax_layer(system         FEATURE USES platform widgets link core              QT)
velmax_layer(analyzer       FEATURE USES platform widgets link core              QT QCUSTOMPLOT)
velmax_layer(shell                  USES ${VELMAX_FEATURE_FOLDERS} platform widgets link core
                                                                                 QT)
