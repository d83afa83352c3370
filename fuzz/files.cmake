# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(fuzz_files ${CMAKE_CURRENT_LIST_DIR}/fuzz_files.cpp)
target_link_libraries(fuzz_files PRIVATE velmax_core)
target_compile_options(fuzz_files PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_files PRIVATE -fsanitize=fuzzer)
