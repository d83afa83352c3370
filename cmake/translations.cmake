# SPDX-License-Identifier: GPL-3.0-or-later
# The program's translation: translations/velmax_en.ts, Chinese source texts with their English.
# The window loads it compiled by lrelease (Debian's qt6-l10n-tools) from its resources; the
# Qt-free parts (the command line) read the same file turned into a table at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VELMAX_TS_FILE ${PROJECT_SOURCE_DIR}/translations/velmax_en.ts)
set(VELMAX_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(VELMAX_ENGLISH_TABLE ${VELMAX_GENERATED_DIR}/core/english_texts.inc)

# velmax_add_english_table(target): the table of English texts, built for `target` (core).
function(velmax_add_english_table target)
  add_custom_command(
    OUTPUT ${VELMAX_ENGLISH_TABLE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMAX_GENERATED_DIR}/core
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/translations/ts_to_table.py
            ${VELMAX_TS_FILE} ${VELMAX_ENGLISH_TABLE}
    DEPENDS ${VELMAX_TS_FILE} ${PROJECT_SOURCE_DIR}/translations/ts_to_table.py
    COMMENT "English texts for the command line from velmax_en.ts"
    VERBATIM)
  target_sources(${target} PRIVATE ${VELMAX_ENGLISH_TABLE})
  target_include_directories(${target} PRIVATE ${VELMAX_GENERATED_DIR})
endfunction()

# velmax_add_qt_translation(target): the compiled translation in `target`'s resources.
function(velmax_add_qt_translation target)
  find_program(VELMAX_LRELEASE NAMES lrelease lrelease-qt6
               HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} /usr/lib/qt6/bin)
  if(NOT VELMAX_LRELEASE)
    message(FATAL_ERROR "lrelease was not found: the window's English translation cannot be "
                        "built. Install Debian's qt6-l10n-tools (scripts/setup-deps does).")
  endif()
  set(qm ${PROJECT_BINARY_DIR}/translations/velmax_en.qm)
  add_custom_command(
    OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/translations
    COMMAND ${VELMAX_LRELEASE} -silent ${VELMAX_TS_FILE} -qm ${qm}
    DEPENDS ${VELMAX_TS_FILE}
    COMMENT "Compiling the English translation"
    VERBATIM)
  set_source_files_properties(${qm} PROPERTIES GENERATED TRUE)
  qt_add_resources(${target} velmax_translations PREFIX "/translations"
                   BASE ${PROJECT_BINARY_DIR}/translations FILES ${qm})
endfunction()
