// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of velmax-cli. RunCli reads the command line, opens the link, runs one
// command and returns the exit status; results go to `out`, messages to `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "instrument/instrument_link.h"

namespace velmax::cli {

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What every command gets.
struct CommandContext {
  InstrumentLink& link;
  const CallOptions& line;
  std::ostream& out;
  std::ostream& err;
};

// The exit status of an exchange that did not end with an answer, its message written to
// err; kExitDone when it was answered.
int ReportOutcome(const CommandContext& context, const Outcome& outcome, const std::string& what);

int RunStatus(const CommandContext& context);
int RunCapture(const CommandContext& context);
int RunSpectrum(const CommandContext& context);
int RunRecord(const CommandContext& context);
int RunDio(const CommandContext& context);
int RunOutput(const CommandContext& context);
int RunTvcc(const CommandContext& context);
int RunLua(const CommandContext& context);
int RunSearch(const CommandContext& context);
int RunClock(const CommandContext& context);
int RunReset(const CommandContext& context);
int RunUpgrade(const CommandContext& context);
int RunBode(const CommandContext& context);

}  // namespace velmax::cli
