// SPDX-License-Identifier: GPL-3.0-or-later
// norvane-sim: the virtual instrument on loopback UDP and, optionally, a pseudo-terminal.
#include <iostream>
#include <string>
#include <vector>

#include "sim/options.h"
#include "sim/server.h"

// Runs the simulator by parsing the command line, opening the server and letting its Run decide
// the exit status; a bad command line exits with 2 and a failed Open with 1, each with its message
// on stderr.
int main(int argc, char** argv) {
  norvane::SimOptions options;
  std::string error;
  if (!norvane::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::cerr << "norvane-sim: " << error << "\n" << norvane::kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << norvane::kUsage;
    return 0;
  }
  if (options.version) {
    std::cout << "norvane-sim " << VELMAX_VERSION << "\n";
    return 0;
  }
  norvane::SteadySimClock clock;
  norvane::Server server(options, clock);
  if (!server.Open(&error)) {
    std::cerr << "norvane-sim: " << error << std::endl;
    return 1;
  }
  return server.Run();
}
