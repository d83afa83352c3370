# SPDX-License-Identifier: GPL-3.0-or-later
# Drawing captures: DrawChannel and the repaint of Chart1 next to a bare QCustomPlot.
if(TARGET velmax_gui)
  add_executable(bench_draw ${CMAKE_CURRENT_LIST_DIR}/bench_draw.cpp)
  target_link_libraries(bench_draw PRIVATE velmax_gui)
endif()
