# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(fuzz_gb18030 ${CMAKE_CURRENT_LIST_DIR}/fuzz_gb18030.cpp)
target_link_libraries(fuzz_gb18030 PRIVATE velmax_link)
target_compile_options(fuzz_gb18030 PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_gb18030 PRIVATE -fsanitize=fuzzer)
