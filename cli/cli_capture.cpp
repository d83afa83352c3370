// SPDX-License-Identifier: GPL-3.0-or-later
// capture: the acquisition block of "启动采集" built from the options, --count read-outs in a
// row by the engine's steps 100-108 as "自动刷新波形" runs them, the stop of "停止采集"
// (acquiring); then for each capture the capture file of the window's export, as CSV or JSON
// (writing), and with --measure the window's measurement table (reporting).
#include "cli/cli_capture.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json_text.h"
#include "core/acquisition_block.h"
#include "core/acquisition_items.h"
#include "core/atomic_file.h"
#include "core/capture_csv.h"
#include "core/measurements.h"
#include "core/register_map.h"
#include "core/scope_tables.h"

namespace velmax::cli {
namespace {

constexpr int kStopTimeoutMs = 5000;
constexpr int kMostCaptures = 10000;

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

}  // namespace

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
  if (const auto count = line.Value("--count")) {
    request.count = static_cast<int>(ReadInteger("--count", *count, 1, kMostCaptures));
  }
  if (const auto format = line.Value("--format")) {
    if (*format != "csv" && *format != "json") {
      throw UsageError("--format: '" + *format + "' is not csv or json");
    }
    request.json_file = *format == "json";
  }
  request.file = line.Value("-o").value_or("");
  request.measure = line.flags.count("--measure") != 0;
  return request;
}

namespace {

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

}  // namespace

int Acquire(const CommandContext& context, const CaptureRequest& request,
            const std::function<int(const Capture&, std::time_t)>& each) {
  const scope::AcquisitionSettings& s = request.settings;
  CliLink& link = context.link;
  link.SetSampleCount(scope::DepthSamples(s.depth_index));
  link.SetSampleRateIndex(s.rate_index);

  const scope::AcquisitionBlock block = scope::BuildAcquisitionBlock(s);
  const Outcome started = link.Immediate([&] {
    link.Commands().Immediate10H(reg::kAcquisitionBlock, reg::kAcquisitionBlockCount, block.data());
  });
  if (const int code = ReportOutcome(context, started, "capture: 启动采集")) return code;
  link.SetAutoReadWave(true);
  bool ready = true;
  int failed = kExitDone;
  for (int taken_count = 0; taken_count < request.count && ready && failed == kExitDone;
       ++taken_count) {
    // A refused block ends it: the engine would start the read-out again and again.
    ready = link.RunUntil([&] { return link.Commands().WaveReady() || link.Refused(); },
                          request.timeout_ms) &&
            link.Commands().WaveReady();
    if (!ready) break;
    // The engine runs only inside RunUntil: the capture stays whole while it is written.
    failed = each(link.Commands().ReadyCapture(), std::time(nullptr));
    link.Commands().ClearWaveReady();
  }
  link.SetAutoReadWave(false);

  link.RunUntilIdle(kStopTimeoutMs);
  const Outcome stopped =
      link.Immediate([&] { link.Commands().Immediate06H(reg::kAcquisitionRun, 0); });
  if (failed != kExitDone) return failed;
  if (!ready) return ReportOutcome(context, Outcome{}, "capture: 读取波形");
  return ReportOutcome(context, stopped, "capture: 停止采集");
}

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

namespace {

// The file of -o, numbered from 1 before its suffix when there are several captures
// ("run.csv" gives "run-1.csv", "run-2.csv", ...).
std::string FileName(const CaptureRequest& request, int index) {
  if (request.count == 1 || request.file.empty()) return request.file;
  const std::size_t slash = request.file.rfind('/');
  const std::size_t dot = request.file.rfind('.');
  const bool suffixed =
      dot != std::string::npos && dot != 0 && (slash == std::string::npos || dot > slash + 1);
  const std::size_t at = suffixed ? dot : request.file.size();
  return request.file.substr(0, at) + "-" + std::to_string(index) + request.file.substr(at);
}

}  // namespace

int WriteFile(const CommandContext& context, const std::string& name, const std::string& text) {
  if (name.empty()) return kExitDone;
  const std::string failed = WriteFileAtomically(name, text);
  if (failed.empty()) return kExitDone;
  context.err << "velmax-cli: " << context.line.words.front() << ": " << name << ": " << failed
              << "\n";
  return kExitFileNotWritten;
}

namespace {

// The capture file as one JSON object: what the comment lines say, then one list per column
// of the CSV under the same names.
std::string CaptureJson(const CaptureCsvInfo& info, const CaptureCsvChannels& channels) {
  auto list = [&](auto value_of) {
    std::string text = "[";
    for (std::uint32_t i = 0; i < info.sample_count; ++i) {
      if (i) text += ", ";
      text += value_of(i);
    }
    return text + "]";
  };
  JsonObject object;
  object.Str("local_time", info.local_time)
      .Str("sample_rate", items::ItemText(items::kRateItems, info.sample_rate_index))
      .Num("samples_per_second", items::SamplesPerSecond(info.sample_rate_index))
      .Int("samples", info.sample_count)
      .Str("mode", items::ItemText(items::kModeItems, info.measuring_mode))
      .Str("ch1_range", items::ItemText(items::kRangeItems, info.ch1_range_index))
      .Str("ch2_range", items::ItemText(items::kRangeItems, info.ch2_range_index))
      .Str("current_range", items::ItemText(items::kCurrentRangeItems, info.current_range_index));
  const std::string header = CaptureCsvHeader(info, channels);
  std::vector<std::string> names;
  for (std::size_t start = 0; start <= header.size();) {
    const std::size_t comma = std::min(header.find(',', start), header.size());
    names.push_back(header.substr(start, comma - start));
    start = comma + 1;
  }
  object.Raw(names[0], list([&](std::uint32_t i) {
               return JsonNumber(SampleTimeUs(i, info.sample_rate_index));
             }));
  std::size_t column = 1;
  for (const float* samples : {channels.ch1, channels.ch2}) {
    if (samples == nullptr) continue;
    object.Raw(names[column++], list([&](std::uint32_t i) {
                 return std::isfinite(samples[i]) ? FloatText(samples[i]) : std::string("null");
               }));
  }
  return object.Text();
}

// The results of one capture: the file on standard output unless it went into a file, the
// measurements with --measure, or all of it as one JSON object (one line per capture).
void Report(const CommandContext& context, const CaptureRequest& request, const Capture& capture,
            const CaptureCsvInfo& info, const std::string& name, const std::string& file_text) {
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
    if (!name.empty()) {
      result.Str("file", name);
    } else if (request.json_file) {
      result.Raw("capture", file_text);
    } else {
      result.Str("csv", file_text);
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
  if (name.empty()) {
    context.out << file_text;
    if (request.json_file) context.out << "\n";
  }
  if (request.measure) {
    // Beside the file on standard output; after the samples on standard error, so that the
    // file on standard output stays a file.
    std::ostream& to = name.empty() ? context.err : context.out;
    to << MeasurementsText("CH1", ch1, ch1_unit);
    if (request.write_ch2) to << MeasurementsText("CH2", ch2, "V");
  }
}

}  // namespace

int RunCapture(const CommandContext& context) {
  if (context.line.words.size() != 1) throw UsageError("usage: velmax-cli LINK capture [OPTIONS]");
  const CaptureRequest request = ReadCaptureOptions(context.line);
  int index = 0;
  return Acquire(context, request, [&](const Capture& capture, std::time_t taken) -> int {
    const CaptureCsvInfo info = FileInfo(request, capture, taken);
    const CaptureCsvChannels channels = Channels(request, capture);
    const std::string text =
        request.json_file ? CaptureJson(info, channels) : CaptureCsvText(info, channels);
    const std::string name = FileName(request, ++index);
    if (const int code = WriteFile(context, name, text)) return code;
    Report(context, request, capture, info, name, text);
    return kExitDone;
  });
}

}  // namespace velmax::cli
