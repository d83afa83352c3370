// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: its words split into the command and a call's options (instrument/
// call_options.h), the options each command takes, and the usage texts. Every option takes its
// value as the next word (`--rate 1M`); flags take none.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "instrument/call_options.h"

namespace velmax::cli {

// The command line is a face over the instrument layer: its calls, options and outcomes.
using namespace velmax::instrument;

// The program's exit status.
enum ExitCode : int {
  kExitDone = 0,
  kExitUsage = 2,           // bad usage or bad value, with a message naming it
  kExitNoAnswer = 3,        // the instrument did not answer in time
  kExitRefused = 4,         // an exception reply, its code printed
  kExitLinkFailed = 5,      // the link (or the print port) could not be opened
  kExitFileNotWritten = 6,  // the output file could not be written, the reason printed
};

// Options that take a value and flags, as the commands know them.
bool TakesValue(const std::string& option);
bool IsFlag(const std::string& option);

// Splits argv[1..]; raises UsageError for an unknown option or a missing value.
CallOptions ParseCommandLine(const std::vector<std::string>& args);

// Raises UsageError when an option or flag given is not one of `allowed` (nor a link option).
void CheckOptions(const CallOptions& line, const std::string& command,
                  const std::set<std::string>& allowed);

// The usage of the whole program, and of one command (empty when there is no such command).
std::string ProgramUsage();
std::string CommandUsage(const std::string& command);

}  // namespace velmax::cli
