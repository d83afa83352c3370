# SPDX-License-Identifier: GPL-3.0-or-later
# The Lua tab's print console under a print flood from norvane-sim. A plain program that prints
# figures.
if(TARGET norvane-sim AND TARGET velmax_gui)
  add_executable(bench_lua_print_flood ${CMAKE_CURRENT_LIST_DIR}/bench_lua_print_flood.cpp)
  target_link_libraries(bench_lua_print_flood PRIVATE velmax_gui)
  target_include_directories(bench_lua_print_flood PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
  add_dependencies(bench_lua_print_flood norvane-sim)
  target_compile_definitions(bench_lua_print_flood PRIVATE
                             NORVANE_SIM_PATH="$<TARGET_FILE:norvane-sim>")
endif()

# A datagram flood at the print port and the link's port of the real windows.
if(TARGET velmax_gui)
  add_executable(bench_flood ${CMAKE_CURRENT_LIST_DIR}/bench_flood.cpp)
  target_link_libraries(bench_flood PRIVATE velmax_gui)
  target_include_directories(bench_flood PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
endif()
