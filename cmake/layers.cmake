# SPDX-License-Identifier: GPL-3.0-or-later
# The layers of the program, one CMake library per folder. Every folder includes from the
# repository root ("link/device_link.h"), so the compiler alone would let any file include any
# other: check_layers.cmake reads every include and fails the build on one across the rule.
#
#   shell                                   the composition: includes everything below
#   scope outputs lua maintenance           feature folders: each on platform, widgets, core
#   calibration dio readouts system         and link, never on another feature folder
#   platform   widgets                      Qt helpers every window uses
#   link                                    frames, transports, engine; no Qt
#   core                                    the instrument's domain; no Qt
#
# cli and sim stand on core and link; tests, bench and fuzz may include anything.
set(VELMAX_FEATURE_FOLDERS scope outputs lua maintenance calibration dio readouts system)

# velmax_module(folder deps...): the folder's sources as the static library velmax_<folder>.
function(velmax_module folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(velmax_${folder} STATIC ${sources})
  target_include_directories(velmax_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(velmax_${folder} PUBLIC ${ARGN})
  set_target_properties(velmax_${folder} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

add_custom_target(velmax_layer_check ALL
  COMMAND ${CMAKE_COMMAND} -DVELMAX_ROOT=${PROJECT_SOURCE_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking the includes against the layers"
  VERBATIM)
