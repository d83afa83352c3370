# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(fuzz_parser ${CMAKE_CURRENT_LIST_DIR}/fuzz_parser.cpp)
target_link_libraries(fuzz_parser PRIVATE velmax_link)
target_compile_options(fuzz_parser PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_parser PRIVATE -fsanitize=fuzzer)
