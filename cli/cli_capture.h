// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of `capture` that `spectrum` shares: the options, the acquisition, what the capture
// file says about the capture, and the file of -o.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "cli/cli_commands.h"
#include "core/acquisition_block.h"
#include "core/capture.h"
#include "core/capture_csv.h"

namespace velmax::cli {

constexpr int kDefaultCaptureTimeoutMs = 10000;

struct CaptureRequest {
  scope::AcquisitionSettings settings;
  int current_range = 0;
  bool write_ch2 = true;
  std::string file;  // empty: standard output
  bool measure = false;
  int timeout_ms = kDefaultCaptureTimeoutMs;
  int count = 1;
  bool json_file = false;  // --format json
};

// The options of `capture` (UsageError on a bad one).
CaptureRequest ReadCaptureOptions(const CommandLine& line);

// "启动采集", the read-outs of "自动刷新波形" until `request.count` captures were handed to
// `each` (the engine's ReadyCapture and when its read-out ended), then "停止采集" once the
// engine is idle, so that its answer is the one seen. Returns the exit status of the first
// step that failed, kExitDone otherwise.
int Acquire(const CommandContext& context, const CaptureRequest& request,
            const std::function<int(const Capture&, std::time_t)>& each);

// What the capture file's comment lines say about the capture.
CaptureCsvInfo FileInfo(const CaptureRequest& request, const Capture& capture, std::time_t taken);

// The channels the request writes.
CaptureCsvChannels Channels(const CaptureRequest& request, const Capture& capture);

// Writes `text` to the file `name`; nothing to do without one. A file that cannot be written
// has an exit status of its own: the command line was right.
int WriteFile(const CommandContext& context, const std::string& name, const std::string& text);

}  // namespace velmax::cli
