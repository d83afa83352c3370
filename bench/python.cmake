# SPDX-License-Identifier: GPL-3.0-or-later
# bench_python: a 16K capture from Python next to `velmax-cli capture` and a bare client, one
# norvane-sim for all; a launcher in the build folder runs the script with this build's
# module, simulator and command line.
if(TARGET velmax_python AND TARGET velmax-cli AND TARGET norvane-sim)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/bench_python CONTENT
"#!/bin/sh
# Generated: runs bench/bench_python.py on this build.
PYTHONPATH=${CMAKE_BINARY_DIR}/python NORVANE_SIM=$<TARGET_FILE:norvane-sim> \\
VELMAX_CLI=$<TARGET_FILE:velmax-cli> exec ${VELMAX_PYTHON_EXECUTABLE} \\
${CMAKE_CURRENT_LIST_DIR}/bench_python.py \"$@\"
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
endif()
