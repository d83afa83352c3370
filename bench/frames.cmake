# SPDX-License-Identifier: GPL-3.0-or-later
find_package(benchmark REQUIRED)
add_executable(bench_frames ${CMAKE_CURRENT_LIST_DIR}/bench_frames.cpp)
target_link_libraries(bench_frames PRIVATE velmax_link benchmark::benchmark)
