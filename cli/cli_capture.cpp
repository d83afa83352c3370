// SPDX-License-Identifier: GPL-3.0-or-later
// capture: the acquisition block of "启动采集" built from the options, one read-out by the
// engine's steps 100-108 as "自动刷新波形" runs it, the stop of "停止采集" (acquiring); then
// the capture file of the window's export (writing) and, with --measure, the window's
// measurement table (reporting).
#include <ostream>
#include <string>
#include <string_view>

#include "cli/cli_commands.h"
#include "cli/instrument_calls.h"
#include "cli/json_text.h"
#include "core/acquisition_items.h"
#include "core/atomic_file.h"
#include "core/capture_csv.h"
#include "core/measurements.h"

namespace velmax::cli {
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
  const std::string_view ch1_unit = Ch1Unit(request);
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
  const AcquireResult acquired = AcquireCapture(context.link, request);
  if (const int code = ReportOutcome(context, acquired.outcome, "capture: " + acquired.step)) {
    return code;
  }
  const Capture& capture = context.link.Commands().ReadyCapture();
  const CaptureCsvInfo info = CaptureInfo(request, capture, acquired.taken);
  const std::string csv = CaptureCsvText(info, CaptureChannels(request, capture));
  if (const int code = WriteFile(context, request, csv)) return code;
  Report(context, request, capture, info, csv);
  return kExitDone;
}

}  // namespace velmax::cli
