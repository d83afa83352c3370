// SPDX-License-Identifier: GPL-3.0-or-later
// capture: the acquisition block of "启动采集" built from the options, one read-out by the
// engine's steps 100-108 as "自动刷新波形" runs it, the stop of "停止采集" (acquiring); then
// the capture file of the window's export (writing) and, with --measure, the window's
// measurement table (reporting).
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/cli_commands.h"
#include "cli/json_text.h"
#include "core/acquisition_block.h"
#include "core/acquisition_items.h"
#include "core/atomic_file.h"
#include "core/capture_csv.h"
#include "core/language.h"
#include "core/measurements.h"
#include "core/register_map.h"
#include "core/scope_tables.h"

namespace velmax::cli {
namespace {

constexpr int kDefaultCaptureTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;

// The item index of `text` in `table`; an English word from `aliases` counts as the item of
// its position. UsageError lists the items otherwise.
template <std::size_t N>
int ItemOption(const CommandLine& line, const std::string& option,
               const std::array<std::string_view, N>& table, int start,
               const std::array<std::string_view, N>* aliases = nullptr) {
  const auto value = line.Value(option);
  if (!value) return start;
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] == *value || (aliases && (*aliases)[i] == *value)) return static_cast<int>(i);
  }
  std::string choices;
  for (std::size_t i = 0; i < N; ++i) {
    choices += " " + std::string(table[i]);
    if (aliases) choices += "|" + std::string((*aliases)[i]);
  }
  throw UsageError(option + ": '" + *value + "' is not one of" + choices);
}

// A range item, its "±" optional ("13.8V" reads as "±13.8V").
int RangeOption(const CommandLine& line, const std::string& option) {
  const auto value = line.Value(option);
  if (!value) return 0;  // item 0 at start-up, as the window selects it
  for (std::size_t i = 0; i < items::kRangeItems.size(); ++i) {
    const std::string_view item = items::kRangeItems[i];
    const std::string_view bare = item.substr(std::string_view("±").size());
    if (item == *value || bare == *value) return static_cast<int>(i);
  }
  std::string choices;
  for (std::string_view item : items::kRangeItems) choices += " " + std::string(item);
  throw UsageError(option + ": '" + *value + "' is not one of" + choices);
}

struct CaptureRequest {
  scope::AcquisitionSettings settings;
  int current_range = 0;
  bool write_ch2 = true;
  std::string file;  // empty: standard output
  bool measure = false;
  int timeout_ms = kDefaultCaptureTimeoutMs;
};

CaptureRequest ReadCaptureOptions(const CommandLine& line) {
  static constexpr std::array<std::string_view, 3> kModeAliases = {"auto", "normal", "single"};
  static constexpr std::array<std::string_view, 2> kEdgeAliases = {"falling", "rising"};
  CaptureRequest request;
  scope::AcquisitionSettings& s = request.settings;
  s.rate_index = ItemOption(line, "--rate", items::kRateItems, scope::kDefaultRateIndex);
  s.depth_index = ItemOption(line, "--depth", items::kDepthItems, 0);
  s.ch1_range = RangeOption(line, "--range1");
  s.ch2_range = RangeOption(line, "--range2");
  s.trigger_mode = ItemOption(line, "--trigger-mode", scope::kTriggerModeItems, 0, &kModeAliases);
  s.trigger_channel = ItemOption(line, "--trigger-channel", scope::kTriggerChannelItems, 0);
  s.trigger_edge = ItemOption(line, "--trigger-edge", scope::kTriggerEdgeItems, 0, &kEdgeAliases);
  s.measuring_mode = ItemOption(line, "--mode", items::kModeItems, 0);
  request.current_range = ItemOption(line, "--current-range", items::kCurrentRangeItems, 0);
  if (const auto level = line.Value("--trigger-level")) {
    s.trigger_level =
        static_cast<int>(ReadInteger("--trigger-level", *level, 0, scope::kTriggerLevelMax));
  }
  if (const auto position = line.Value("--trigger-position")) {
    s.trigger_position = static_cast<int>(
        ReadInteger("--trigger-position", *position, 0, scope::kTriggerPositionMax));
  }
  if (const auto channels = line.Value("--channels")) {
    // CH1 is always on, as CheckBoxEnCH1 in the window; CH2 follows the option.
    if (*channels == "1") {
      request.write_ch2 = false;
    } else if (*channels != "1,2") {
      throw UsageError("--channels: '" + *channels + "' is not 1 or 1,2 (CH1 is always on)");
    }
  }
  s.ch1_enabled = true;
  s.ch2_enabled = request.write_ch2;
  if (const auto timeout = line.Value("--timeout")) {
    request.timeout_ms = static_cast<int>(ReadInteger("--timeout", *timeout, 1, 3600000));
  }
  request.file = line.Value("-o").value_or("");
  request.measure = line.flags.count("--measure") != 0;
  return request;
}

std::string MeasurementsText(const char* name, const ChannelMeasurements& m,
                             std::string_view unit) {
  std::string text;
  for (int row = 0; row < kMeasurementRows; ++row) {
    text += std::string(name) + " " +
            std::string(kMeasurementCaptions[static_cast<std::size_t>(row)]) + " " +
            MeasurementText(m, static_cast<MeasurementRow>(row), unit) + "\n";
  }
  return text;
}

std::string MeasurementsJson(const ChannelMeasurements& m, std::string_view unit) {
  JsonObject object;
  object.Str("unit", unit);
  for (int row = 0; row < kMeasurementRows; ++row) {
    const auto value = MeasurementValue(m, static_cast<MeasurementRow>(row));
    object.Raw(kMeasurementKeys[static_cast<std::size_t>(row)],
               value ? JsonNumber(*value) : std::string("null"));
  }
  return object.Text();
}

// "启动采集", the read-out of "自动刷新波形", then "停止采集" once the engine is idle, so
// that its answer is the one seen. The capture is the engine's ReadyCapture; `taken` is when
// the read-out ended. Returns the exit status of a step that failed, kExitDone otherwise.
int Acquire(const CommandContext& context, const CaptureRequest& request, std::time_t* taken) {
  const scope::AcquisitionSettings& s = request.settings;
  CliLink& link = context.link;
  link.SetSampleCount(scope::DepthSamples(s.depth_index));
  link.SetSampleRateIndex(s.rate_index);

  const scope::AcquisitionBlock block = scope::BuildAcquisitionBlock(s);
  const Outcome started = link.Immediate([&] {
    link.Commands().Immediate10H(reg::kAcquisitionBlock, reg::kAcquisitionBlockCount, block.data());
  });
  if (const int code = ReportOutcome(context, started, Tr("capture: 启动采集"))) return code;
  link.SetAutoReadWave(true);
  const bool ready = link.RunUntil([&] { return link.Commands().WaveReady(); }, request.timeout_ms);
  link.SetAutoReadWave(false);
  *taken = std::time(nullptr);

  link.RunUntilIdle(kStopTimeoutMs);
  const Outcome stopped =
      link.Immediate([&] { link.Commands().Immediate06H(reg::kAcquisitionRun, 0); });
  if (!ready) return ReportOutcome(context, Outcome{}, Tr("capture: 读取波形"));
  return ReportOutcome(context, stopped, Tr("capture: 停止采集"));
}

// What the capture file's comment lines say about the capture.
CaptureCsvInfo FileInfo(const CaptureRequest& request, const Capture& capture, std::time_t taken) {
  CaptureCsvInfo info;
  info.sample_rate_index = capture.sample_rate_index;
  info.sample_count = capture.sample_count;
  info.ch1_range_index = request.settings.ch1_range;
  info.ch2_range_index = request.settings.ch2_range;
  info.measuring_mode = request.settings.measuring_mode;
  info.current_range_index = request.current_range;
  info.local_time = LocalTimeText(taken);
  return info;
}

CaptureCsvChannels Channels(const CaptureRequest& request, const Capture& capture) {
  CaptureCsvChannels channels;
  channels.ch1 = capture.ch1.data();
  channels.ch2 = request.write_ch2 ? capture.ch2.data() : nullptr;
  return channels;
}

// The file of -o; nothing to do without it. A file that cannot be written has an exit status
// of its own: the command line was right.
int WriteFile(const CommandContext& context, const CaptureRequest& request,
              const std::string& csv) {
  if (request.file.empty()) return kExitDone;
  const std::string failed = WriteFileAtomically(request.file, csv);
  if (failed.empty()) return kExitDone;
  context.err << "velmax-cli: capture: " << request.file << ": " << failed << "\n";
  return kExitFileNotWritten;
}

// The results: the CSV on standard output unless it went into a file, the measurements with
// --measure, or all of it as one JSON object.
void Report(const CommandContext& context, const CaptureRequest& request, const Capture& capture,
            const CaptureCsvInfo& info, const std::string& csv) {
  const double rate = items::SamplesPerSecond(capture.sample_rate_index);
  const std::string_view ch1_unit =
      request.settings.measuring_mode == items::kModeHighSideCurrent ? "mA" : "V";
  ChannelMeasurements ch1{};
  ChannelMeasurements ch2{};
  if (request.measure) {
    ch1 = MeasureChannel(capture.ch1.data(), capture.sample_count, rate);
    if (request.write_ch2) ch2 = MeasureChannel(capture.ch2.data(), capture.sample_count, rate);
  }

  if (context.line.json) {
    JsonObject result;
    result.Str("rate", items::ItemText(items::kRateItems, capture.sample_rate_index))
        .Int("samples", capture.sample_count)
        .Str("local_time", info.local_time);
    if (request.file.empty()) {
      result.Str("csv", csv);
    } else {
      result.Str("file", request.file);
    }
    if (request.measure) {
      JsonObject measured;
      measured.Raw("ch1", MeasurementsJson(ch1, ch1_unit));
      if (request.write_ch2) measured.Raw("ch2", MeasurementsJson(ch2, "V"));
      result.Raw("measurements", measured.Text());
    }
    context.out << result.Text() << "\n";
    return;
  }
  if (request.file.empty()) context.out << csv;
  if (request.measure) {
    // Beside the file on standard output; after the samples on standard error, so that the
    // CSV on standard output stays a CSV.
    std::ostream& to = request.file.empty() ? context.err : context.out;
    to << MeasurementsText("CH1", ch1, ch1_unit);
    if (request.write_ch2) to << MeasurementsText("CH2", ch2, "V");
  }
}

}  // namespace

int RunCapture(const CommandContext& context) {
  if (context.line.words.size() != 1) throw UsageError("usage: velmax-cli LINK capture [OPTIONS]");
  const CaptureRequest request = ReadCaptureOptions(context.line);
  std::time_t taken = 0;
  if (const int code = Acquire(context, request, &taken)) return code;
  const Capture& capture = context.link.Commands().ReadyCapture();
  const CaptureCsvInfo info = FileInfo(request, capture, taken);
  const std::string csv = CaptureCsvText(info, Channels(request, capture));
  if (const int code = WriteFile(context, request, csv)) return code;
  Report(context, request, capture, info, csv);
  return kExitDone;
}

}  // namespace velmax::cli
