// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of `capture` that `spectrum` shares: the options, the acquisition, what the capture
// file says about the capture, and the file of -o.
#pragma once

#include <ctime>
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
};

// The options of `capture` (UsageError on a bad one).
CaptureRequest ReadCaptureOptions(const CommandLine& line);

// "启动采集", the read-out of "自动刷新波形", then "停止采集" once the engine is idle, so
// that its answer is the one seen. The capture is the engine's ReadyCapture; `taken` is when
// the read-out ended. Returns the exit status of a step that failed, kExitDone otherwise.
int Acquire(const CommandContext& context, const CaptureRequest& request, std::time_t* taken);

// What the capture file's comment lines say about the capture.
CaptureCsvInfo FileInfo(const CaptureRequest& request, const Capture& capture, std::time_t taken);

// The channels the request writes.
CaptureCsvChannels Channels(const CaptureRequest& request, const Capture& capture);

// The file of -o; nothing to do without it. A file that cannot be written has an exit status
// of its own: the command line was right.
int WriteFile(const CommandContext& context, const CaptureRequest& request, const std::string& csv);

}  // namespace velmax::cli
