# SPDX-License-Identifier: GPL-3.0-or-later
# Decoding and listing the calibration block; the virtual instrument's calibrated readings and
# a full-depth generator capture through the DAC's calibration points.
if(TARGET norvane-sim)
  find_package(benchmark REQUIRED)
  add_executable(bench_calibration ${CMAKE_CURRENT_LIST_DIR}/bench_calibration.cpp)
  target_link_libraries(bench_calibration PRIVATE norvane_sim_core benchmark::benchmark)
endif()
