# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(fuzz_frames ${CMAKE_CURRENT_LIST_DIR}/fuzz_frames.cpp)
target_link_libraries(fuzz_frames PRIVATE velmax_link)
target_compile_options(fuzz_frames PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_frames PRIVATE -fsanitize=fuzzer)
