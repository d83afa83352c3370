# SPDX-License-Identifier: GPL-3.0-or-later
# One way to declare each kind of target: a folder's library, a program, a folder of tests.
# What a library links comes from its folder's row in layers.cmake.

# velmax_use_layers(target folder PUBLIC|PRIVATE): links `target` to the libraries of the
# folders of `folder`'s row, and to Qt Widgets and the chart library where the row allows them.
function(velmax_use_layers target folder scope)
  if(NOT folder IN_LIST VELMAX_LAYERS)
    message(FATAL_ERROR "${folder} has no row in cmake/layers.cmake")
  endif()
  foreach(used ${VELMAX_USES_${folder}})
    target_link_libraries(${target} ${scope} velmax_${used})
  endforeach()
  if(VELMAX_QT_${folder})
    target_link_libraries(${target} ${scope} Qt6::Widgets)
  endif()
  if(VELMAX_QCUSTOMPLOT_${folder})
    target_link_libraries(${target} ${scope} velmax_qcustomplot)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
endfunction()

# velmax_library(folder [NAME target] [SOURCES files...] [EXCLUDE files...] [LINK libs...]
#                [PRIVATE libs...]): the static library velmax_<folder> (or NAME) of the folder's
# *.cpp and *.h but main.cpp and EXCLUDE (or of SOURCES), on its row's libraries; LINK and
# PRIVATE add what the row does not name (FFTW3, Lua, Qt's serial port, a library of the same
# folder). A Qt library given to a folder whose row has no Qt stops the configuration.
function(velmax_library folder)
  cmake_parse_arguments(arg "" "NAME" "SOURCES;EXCLUDE;LINK;PRIVATE" ${ARGN})
  set(target velmax_${folder})
  if(arg_NAME)
    set(target ${arg_NAME})
  endif()
  set(dir ${PROJECT_SOURCE_DIR}/${folder})
  if(arg_SOURCES)
    list(TRANSFORM arg_SOURCES PREPEND ${dir}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(REMOVE_ITEM sources ${dir}/main.cpp)
    foreach(excluded ${arg_EXCLUDE})
      list(REMOVE_ITEM sources ${dir}/${excluded})
    endforeach()
  endif()
  foreach(library ${arg_LINK} ${arg_PRIVATE})
    if(library MATCHES "^(Qt6::|velmax_qcustomplot)" AND NOT VELMAX_QT_${folder})
      message(FATAL_ERROR "${target}: ${folder} uses no Qt (cmake/layers.cmake): ${library}")
    endif()
  endforeach()
  add_library(${target} STATIC ${sources})
  velmax_use_layers(${target} ${folder} PUBLIC)
  target_link_libraries(${target} PUBLIC ${arg_LINK} PRIVATE ${arg_PRIVATE})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# velmax_program(name SOURCES files... [LINK libs...] [DEFINES defs...] [SIM] [TEST_SUPPORT]
#                [FUZZ]): an executable of SOURCES (relative to the calling folder) linked to
# LINK. SIM: it starts norvane-sim, whose path it gets as NORVANE_SIM_PATH (built first).
# TEST_SUPPORT: it includes tests/ (support/ and the suites' fixtures). FUZZ: a libFuzzer target.
function(velmax_program name)
  cmake_parse_arguments(arg "SIM;TEST_SUPPORT;FUZZ" "" "SOURCES;LINK;DEFINES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(arg_TEST_SUPPORT)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  if(arg_DEFINES)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINES})
  endif()
  if(arg_SIM)
    velmax_starts_sim(${name})
  endif()
  if(arg_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()

# velmax_starts_sim(targets...): each starts norvane-sim, built before it, at NORVANE_SIM_PATH
# (left undefined in a build without the virtual instrument).
function(velmax_starts_sim)
  if(NOT TARGET norvane-sim)
    return()
  endif()
  foreach(target ${ARGN})
    add_dependencies(${target} norvane-sim)
    target_compile_definitions(${target} PRIVATE NORVANE_SIM_PATH="$<TARGET_FILE:norvane-sim>")
  endforeach()
endfunction()

# velmax_tests([SOURCES files...] [LINK libs...] [SIM tests...] [SIM_ALL]): in a folder of
# tests/, each test_*.cpp (or each of SOURCES) its own executable <folder>_<file>, on
# tests/support and LINK, its tests registered with CTest. The tests named in SIM (file names
# without .cpp), or all with SIM_ALL, start norvane-sim (velmax_starts_sim).
function(velmax_tests)
  cmake_parse_arguments(arg "SIM_ALL" "" "SOURCES;LINK;SIM" ${ARGN})
  set(sources ${arg_SOURCES})
  if(NOT sources)
    file(GLOB sources RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  endif()
  get_filename_component(group ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    velmax_program(${group}_${name} SOURCES ${source} LINK velmax_test_support ${arg_LINK}
                   TEST_SUPPORT)
    if(arg_SIM_ALL OR name IN_LIST arg_SIM)
      velmax_starts_sim(${group}_${name})
    endif()
    gtest_discover_tests(${group}_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()

# The includes held against layers.cmake at every build.
add_custom_target(velmax_layer_check ALL
  COMMAND ${CMAKE_COMMAND} -DVELMAX_ROOT=${PROJECT_SOURCE_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking the includes against the layers"
  VERBATIM)
