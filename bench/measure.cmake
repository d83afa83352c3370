# SPDX-License-Identifier: GPL-3.0-or-later
# The automatic measurements of both channels of a full-depth capture.
find_package(benchmark REQUIRED)
add_executable(bench_measure ${CMAKE_CURRENT_LIST_DIR}/bench_measure.cpp)
target_link_libraries(bench_measure PRIVATE velmax_link benchmark::benchmark)
