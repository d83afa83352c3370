# SPDX-License-Identifier: GPL-3.0-or-later
# Exchanges per second of the virtual instrument: its core alone, and norvane-sim over
# loopback UDP.
if(TARGET norvane-sim)
  find_package(benchmark REQUIRED)
  add_executable(bench_sim ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
  target_link_libraries(bench_sim PRIVATE norvane_sim_core benchmark::benchmark)
  target_include_directories(bench_sim PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
  add_dependencies(bench_sim norvane-sim)
  target_compile_definitions(bench_sim PRIVATE NORVANE_SIM_PATH="$<TARGET_FILE:norvane-sim>")
endif()
