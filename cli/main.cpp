// SPDX-License-Identifier: GPL-3.0-or-later
// velmax-cli: the instrument from the command line, for scripts and test benches.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return velmax::cli::RunCli(args, std::cout, std::cerr);
}
