# SPDX-License-Identifier: GPL-3.0-or-later
# The device link against instant peers: idle CPU of the engine thread, turnaround and
# capture read-out times over loopback UDP and a pty. Plain programs that print figures.
foreach(name bench_link_idle bench_link_readout bench_link_wire)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE velmax_link)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
endforeach()
