// SPDX-License-Identifier: GPL-3.0-or-later
// velmax-cli record: the read-outs of capture, every one offered to the recorder, which
// writes them into one HDF5 file on a thread of its own, until a duration, a number of
// captures, the file's size limit or a failure of the file ends it. A progress line goes to
// standard error once a second, and a last one says how the recording ended.
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>

#include "cli/cli_capture.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/json_text.h"
#include "core/acquisition_items.h"
#include "core/capture_csv.h"
#include "core/language.h"
#include "core/recorder.h"
#include "core/recording_file.h"

namespace velmax::cli {
namespace {

// What the capture sink returns once the recorder takes no more: it ends the read-outs, and
// is no exit status of its own.
constexpr int kRecordingEnded = -1;

// The number at the start of `text` and the unit after it; no number leaves `value` at 0 and
// the whole text as the unit.
std::string NumberAndUnit(const std::string& text, double& value) {
  std::size_t used = 0;
  value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  return used == 0 ? text : text.substr(used);
}

// "10s", "500ms", "2m", "1h" or a number of seconds.
double ReadDuration(const std::string& text) {
  double value = 0;
  const std::string unit = NumberAndUnit(text, value);
  double scale = 0;
  if (unit.empty() || unit == "s") scale = 1;
  if (unit == "ms") scale = 0.001;
  if (unit == "m" || unit == "min") scale = 60;
  if (unit == "h") scale = 3600;
  if (scale == 0 || !(value > 0) || !std::isfinite(value)) {
    throw UsageError("--duration: " + text + ": give a time such as 10s, 500ms or 2m");
  }
  return value * scale;
}

// "1G", "100M", "64K" (powers of 1024) or a number of bytes.
std::uint64_t ReadSize(const std::string& text) {
  double value = 0;
  const std::string unit = NumberAndUnit(text, value);
  double scale = 0;
  if (unit.empty() || unit == "B") scale = 1;
  if (unit == "K" || unit == "KB" || unit == "KiB") scale = 1024.0;
  if (unit == "M" || unit == "MB" || unit == "MiB") scale = 1024.0 * 1024;
  if (unit == "G" || unit == "GB" || unit == "GiB") scale = 1024.0 * 1024 * 1024;
  if (scale == 0 || !(value >= 1) || !std::isfinite(value)) {
    throw UsageError("--max-size: " + text + ": give a size such as 1G, 100M or 65536");
  }
  return static_cast<std::uint64_t>(value * scale);
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ProgressText(const RecorderProgress& p) {
  const double per_second = p.seconds > 0 ? p.written / p.seconds : 0;
  char megabytes[32];
  std::snprintf(megabytes, sizeof megabytes, "%.1f", p.bytes / 1048576.0);
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.0f", per_second);
  return TrFormat("已写入 %1 次采集，%2 次/秒，%3 MB，丢失 %4",
                  {std::to_string(p.written), rate, megabytes, std::to_string(p.lost)});
}

}  // namespace

int RunRecord(const CommandContext& context) {
  if (context.line.words.size() != 1) {
    throw UsageError("usage: velmax-cli LINK record (--duration T | --count N) -o FILE");
  }
  // --count is the recording's limit here, not capture's count of files: read apart.
  CallOptions line = context.line;
  RecorderLimits limits;
  if (const auto count = line.Value("--count")) {
    limits.max_captures =
        static_cast<std::uint64_t>(ReadInteger("--count", *count, 1, 1000000000LL));
  }
  if (const auto duration = line.Value("--duration")) limits.max_seconds = ReadDuration(*duration);
  std::uint64_t max_bytes = 0;
  if (const auto size = line.Value("--max-size")) max_bytes = ReadSize(*size);
  const std::string file = line.Value("-o").value_or("");
  if (file.empty()) throw UsageError("record: -o FILE: give the recording's file");
  if (limits.max_captures == 0 && limits.max_seconds == 0) {
    throw UsageError("record: give --duration or --count");
  }
  for (const char* option : {"--count", "--duration", "--max-size", "-o"}) {
    line.options.erase(option);
  }
  CaptureRequest request = ReadCaptureOptions(line);
  request.count = INT_MAX;

  std::unique_ptr<Recorder> recorder;
  std::string failed_to_create;
  auto last_progress = std::chrono::steady_clock::now();
  std::time_t started = 0;
  Capture scaled;
  const int status = Acquire(context, request, [&](const Capture& served, std::time_t taken) {
    const Capture& capture = ScaledByProbes(request, served, scaled);
    if (!recorder) {
      // The file takes its depth and rate from the first capture, as the engine read it.
      RecordingSettings settings;
      settings.rate_index = capture.sample_rate_index;
      settings.sample_rate_hz = items::SamplesPerSecond(capture.sample_rate_index);
      settings.depth = capture.sample_count;
      settings.ch1_range_index = request.settings.ch1_range;
      settings.ch2_range_index = request.settings.ch2_range;
      settings.measuring_mode = request.settings.measuring_mode;
      settings.current_range_index = request.current_range;
      settings.ch2 = request.write_ch2;
      const ProbeFactors probes = AppliedProbes(request);
      settings.ch1_probe = probes.ch1;
      settings.ch2_probe = probes.ch2;
      settings.ch1_unit = std::string(Ch1Unit(request));
      settings.started = LocalTimeText(taken);
      started = taken;
      auto writer = RecordingWriter::Create(file, settings, max_bytes, &failed_to_create);
      if (!writer) return static_cast<int>(kExitFileNotWritten);
      recorder = std::make_unique<Recorder>(std::move(writer), limits);
    }
    recorder->Offer(capture.sequence, WallSeconds(), capture.ch1.data(),
                    request.write_ch2 ? capture.ch2.data() : nullptr);
    const auto now = std::chrono::steady_clock::now();
    if (!context.line.json && now - last_progress >= std::chrono::seconds(1)) {
      last_progress = now;
      context.err << ProgressText(recorder->Progress()) << "\n";
    }
    return recorder->Ended() ? kRecordingEnded : static_cast<int>(kExitDone);
  });
  if (!failed_to_create.empty()) {
    context.err << "velmax-cli: record: " << failed_to_create << "\n";
    return kExitFileNotWritten;
  }
  if (!recorder) return status == kExitDone ? kExitNoAnswer : status;
  recorder->Stop();
  const RecorderProgress p = recorder->Progress();
  // The limits end the recording as asked; any other reason is a failure of the file.
  const char* end = p.reason == Tr("已达到设定时长")       ? "duration"
                    : p.reason == Tr("已达到设定采集次数") ? "count"
                    : p.reason == Tr("已达到文件大小上限") ? "max_size"
                    : p.reason.empty()                     ? "stopped"
                                                           : nullptr;
  const std::string ended = TrFormat("录制结束：%1", {p.reason.empty() ? Tr("已停止") : p.reason});
  // A failure prints nothing on standard output: its reason goes to standard error and its
  // kind is the exit status, as for every command.
  const bool failed = end == nullptr || status != kRecordingEnded;
  if (context.line.json && !failed) {
    context.out << JsonObject()
                       .Done(ended)
                       .Str("end", end)
                       .Str("file", file)
                       .Raw("time", JsonTime(started))
                       .Int("written", static_cast<long long>(p.written))
                       .Int("lost", static_cast<long long>(p.lost))
                       .Int("bytes", static_cast<long long>(p.bytes))
                       .Num("seconds", p.seconds)
                       .Text()
                << "\n";
  } else {
    context.err << ProgressText(p) << "\n";
    context.err << (failed ? "velmax-cli: record: " : "") << ended << "\n";
  }
  if (end == nullptr) return kExitFileNotWritten;
  // The recorder ending the read-outs is no failure of the link.
  return status == kRecordingEnded ? static_cast<int>(kExitDone) : status;
}

}  // namespace velmax::cli
