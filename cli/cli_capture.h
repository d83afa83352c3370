// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of `capture` that `spectrum` shares: the acquisition reported as the command line
// reports it, and the file of -o. The options, the acquisition itself and what the capture
// file says about the capture are in instrument_calls.h, shared with the Python module.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "cli/cli_commands.h"
#include "core/capture.h"
#include "instrument/instrument_calls.h"

namespace velmax::cli {

// AcquireCaptures with each capture handed to `each` (the engine's capture and when its
// read-out ended); returns the exit status of the first step that failed (its message
// written), or of `each` when it did not return kExitDone, kExitDone otherwise.
int Acquire(const CommandContext& context, const CaptureRequest& request,
            const std::function<int(const Capture&, std::time_t)>& each);

// Writes `text` to the file `name`; nothing to do without one. A file that cannot be written
// has an exit status of its own: the command line was right.
int WriteFile(const CommandContext& context, const std::string& name, const std::string& text);

}  // namespace velmax::cli
