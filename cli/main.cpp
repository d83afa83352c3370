// SPDX-License-Identifier: GPL-3.0-or-later
// velmax-cli: the instrument from the command line, for scripts and test benches.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "core/language.h"

int main(int argc, char** argv) {
  // Chinese whatever the locale; LANGUAGE=en (its first language English) chooses English, and
  // --lang on the line has the last word.
  if (const char* list = std::getenv("LANGUAGE")) {
    if (const auto language = velmax::LanguageFromList(list)) velmax::SetLanguage(*language);
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  return velmax::cli::RunCli(args, std::cout, std::cerr);
}
