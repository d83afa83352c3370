# SPDX-License-Identifier: GPL-3.0-or-later
# Drawing captures: DrawChannel and the repaint of Chart1 next to a bare QCustomPlot; and whole
# captures from the virtual instrument's core to the drawn traces over UDP and a paced pty.
if(TARGET velmax_gui)
  add_executable(bench_draw ${CMAKE_CURRENT_LIST_DIR}/bench_draw.cpp)
  target_link_libraries(bench_draw PRIVATE velmax_gui)
  if(TARGET norvane_sim_core)
    add_executable(bench_draw_captures ${CMAKE_CURRENT_LIST_DIR}/bench_draw_captures.cpp)
    target_include_directories(bench_draw_captures PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
    target_link_libraries(bench_draw_captures PRIVATE velmax_gui norvane_sim_core)
  endif()
endif()
# The spectrum view of both channels next to a bare FFTW and QCustomPlot client.
if(TARGET velmax_gui)
  add_executable(bench_spectrum ${CMAKE_CURRENT_LIST_DIR}/bench_spectrum.cpp)
  target_link_libraries(bench_spectrum PRIVATE velmax_gui velmax_core)
endif()
