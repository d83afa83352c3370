# SPDX-License-Identifier: GPL-3.0-or-later
# velmax-cli capture against norvane-sim over loopback UDP, as processes: time from start to
# file written, next to the time the same bytes take on a 2,000,000 bit/s serial line.
if(TARGET velmax-cli AND TARGET norvane-sim)
  add_executable(bench_cli ${CMAKE_CURRENT_LIST_DIR}/bench_cli.cpp)
  target_link_libraries(bench_cli PRIVATE velmax_link)
  target_include_directories(bench_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  add_dependencies(bench_cli velmax-cli norvane-sim)
  target_compile_definitions(bench_cli PRIVATE VELMAX_CLI_PATH="$<TARGET_FILE:velmax-cli>"
                                               NORVANE_SIM_PATH="$<TARGET_FILE:norvane-sim>")
endif()
