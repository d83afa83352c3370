# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of the real program: from starting the process to the main window's first paint,
# and the resident memory then.
if(TARGET velmax_gui)
  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
  target_link_libraries(bench_startup PRIVATE velmax_gui)
endif()
