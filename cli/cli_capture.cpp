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
#include "core/acquisition_items.h"
#include "core/atomic_file.h"
#include "core/capture_csv.h"
#include "core/language.h"
#include "core/measurements.h"

namespace velmax::cli {
namespace {

std::string MeasurementsText(const char* name, const ChannelMeasurements& m,
                             std::string_view unit) {
  std::string text;
  for (int row = 0; row < kMeasurementRows; ++row) {
    text += std::string(name) + " " +
            std::string(TrView(kMeasurementCaptions[static_cast<std::size_t>(row)])) + " " +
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
  int failed = kExitDone;
  const AcquireResult acquired =
      AcquireCaptures(context.link, request, [&](const Capture& capture, std::int64_t taken) {
        failed = each(capture, static_cast<std::time_t>(taken));
        return failed == kExitDone;
      });
  if (failed != kExitDone) return failed;
  return ReportOutcome(context, acquired.outcome, "capture: " + acquired.step);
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
std::string CaptureJson(const CaptureCsvInfo& info, const CaptureCsvChannels& channels,
                        std::time_t taken) {
  auto list = [&](auto value_of) {
    std::string text = "[";
    for (std::uint32_t i = 0; i < info.sample_count; ++i) {
      if (i) text += ", ";
      text += value_of(i);
    }
    return text + "]";
  };
  JsonObject object;
  object.Raw("time", JsonTime(taken))
      .Str("sample_rate", items::ItemText(items::kRateItems, info.sample_rate_index))
      .Num("samples_per_second", items::SamplesPerSecond(info.sample_rate_index))
      .Int("samples", info.sample_count)
      .Str("mode", items::ItemText(kModeKeys, info.measuring_mode))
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

// Several CSV captures on standard output read as one table: the first capture's comment
// lines and one header with a "capture" column in front, then every capture's rows numbered
// from 1 in that column.
std::string NumberedCsvRows(const std::string& csv, int index) {
  std::string text;
  bool header_seen = false;
  for (std::size_t start = 0; start < csv.size();) {
    const std::size_t end = std::min(csv.find('\n', start), csv.size());
    const std::string_view line(csv.data() + start, end - start);
    start = end + 1;
    if (!header_seen) {
      if (!line.empty() && line[0] == '#') {
        if (index == 1) text.append(line).append("\n");
        continue;
      }
      header_seen = true;
      if (index == 1) text.append("capture,").append(line).append("\n");
      continue;
    }
    if (line.empty()) continue;
    text.append(std::to_string(index)).append(",").append(line).append("\n");
  }
  return text;
}

// The results of one capture: the file on standard output unless it went into a file, the
// measurements with --measure; with --json one object of the same keys whatever the other
// options (one line per capture: JSON Lines).
void Report(const CommandContext& context, const CaptureRequest& request, const Capture& capture,
            int index, std::time_t taken, const CaptureCsvChannels& channels,
            const std::string& name, const std::string& file_text) {
  const double rate = items::SamplesPerSecond(capture.sample_rate_index);
  const std::string_view ch1_unit = Ch1Unit(request);
  ChannelMeasurements ch1{};
  ChannelMeasurements ch2{};
  if (request.measure) {
    const scope::AcquisitionSettings& s = request.settings;
    ch1 = MeasureChannel(capture.ch1.data(), capture.sample_count, rate,
                         ChannelFullScale(1, s.measuring_mode, s.ch1_range, request.current_range));
    if (request.write_ch2) {
      ch2 =
          MeasureChannel(capture.ch2.data(), capture.sample_count, rate,
                         ChannelFullScale(2, s.measuring_mode, s.ch2_range, request.current_range));
    }
  }

  if (context.line.json) {
    JsonObject result;
    result.Int("index", index)
        .Raw("time", JsonTime(taken))
        .Str("rate", items::ItemText(items::kRateItems, capture.sample_rate_index))
        .Num("samples_per_second", rate)
        .Int("samples", capture.sample_count);
    if (name.empty()) {
      result.Null("file");
      // The capture itself whatever --format says: --format chooses the file's format.
      const CaptureCsvInfo info = CaptureInfo(request, capture, taken);
      result.Raw("capture", request.json_file ? file_text : CaptureJson(info, channels, taken));
    } else {
      result.Str("file", name).Null("capture");
    }
    if (request.measure) {
      JsonObject measured;
      measured.Raw("ch1", MeasurementsJson(ch1, ch1_unit));
      measured.Raw("ch2", request.write_ch2 ? MeasurementsJson(ch2, "V") : std::string("null"));
      result.Raw("measurements", measured.Text());
    } else {
      result.Null("measurements");
    }
    context.out << result.Text() << "\n";
    return;
  }
  if (name.empty()) {
    if (request.json_file) {
      context.out << file_text << "\n";
    } else if (request.count > 1) {
      context.out << NumberedCsvRows(file_text, index);
    } else {
      context.out << file_text;
    }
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
  Capture scaled;
  return Acquire(context, request, [&](const Capture& served, std::time_t taken) -> int {
    const Capture& capture = ScaledByProbes(request, served, scaled);
    const CaptureCsvInfo info = CaptureInfo(request, capture, taken);
    const CaptureCsvChannels channels = CaptureChannels(request, capture);
    const std::string text =
        request.json_file ? CaptureJson(info, channels, taken) : CaptureCsvText(info, channels);
    const std::string name = FileName(request, ++index);
    if (const int code = WriteFile(context, name, text)) return code;
    Report(context, request, capture, index, taken, channels, name, text);
    return kExitDone;
  });
}

}  // namespace velmax::cli
