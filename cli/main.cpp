// SPDX-License-Identifier: GPL-3.0-or-later
// velmax-cli: the instrument from the command line, for scripts and test benches.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/standard_output.h"
#include "core/language.h"

int main(int argc, char** argv) {
  // Chinese whatever the locale; LANGUAGE=en (its first language English) chooses English, and
  // --lang on the line has the last word.
  if (const char* list = std::getenv("LANGUAGE")) {
    if (const auto language = velmax::LanguageFromList(list)) velmax::SetLanguage(*language);
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  velmax::cli::StandardOutput standard_output;
  std::ostream out(&standard_output);
  int code = velmax::cli::RunCli(args, out, std::cerr);
  out.flush();
  // Output that never arrived is a file not written, whatever the command made of it; a
  // failure the command reported itself keeps its own code.
  if (!standard_output.Failure().empty()) {
    std::cerr << "velmax-cli: standard output: " << standard_output.Failure() << "\n";
    if (code == velmax::cli::kExitDone) code = velmax::cli::kExitFileNotWritten;
  }
  return code;
}
