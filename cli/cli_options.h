// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: link options, the command and its words, and the options of the command.
// Every option takes its value as the next word (`--rate 1M`); flags take none.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_link.h"

namespace velmax::cli {

// Bad usage or a bad value; what() names the option or word and what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  std::vector<std::string> words;              // the command, its subcommand and its arguments
  std::map<std::string, std::string> options;  // "--rate" -> "1M"
  std::set<std::string> flags;                 // "--json", "--measure"
  bool help = false;
  bool version = false;  // --version
  bool json = false;

  bool Has(const std::string& option) const { return options.count(option) != 0; }
  std::optional<std::string> Value(const std::string& option) const;
};

// Options that take a value and flags, as the commands know them.
bool TakesValue(const std::string& option);
bool IsFlag(const std::string& option);

// Splits argv[1..]; raises UsageError for an unknown option or a missing value.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The link of --udp ADDR[:PORT] or --serial PATH: exactly one is required. Raises UsageError
// naming the option when it is missing, doubled or its value unusable.
LinkTarget ReadLinkTarget(const CommandLine& line);

// Raises UsageError when an option or flag given is not one of `allowed` (nor a link option).
void CheckOptions(const CommandLine& line, const std::string& command,
                  const std::set<std::string>& allowed);

// An integer within [minimum, maximum], or UsageError naming `what`.
long long ReadInteger(const std::string& what, const std::string& text, long long minimum,
                      long long maximum);

// The usage of the whole program, and of one command (empty when there is no such command).
std::string ProgramUsage();
std::string CommandUsage(const std::string& command);

}  // namespace velmax::cli
