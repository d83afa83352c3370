// SPDX-License-Identifier: GPL-3.0-or-later
// bode: the network analyzer's sweep, one line per point as it is measured (or one JSON object
// at the end), the -3 dB corner, and with -o the points as CSV. A sweep cut short by the link
// keeps the points measured so far (printed as lines, written with -o), then exits as the
// failed step does; with --json a failure prints nothing on standard output (docs/json.md).
#include <cstdio>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_capture.h"
#include "cli/cli_commands.h"
#include "cli/json_text.h"
#include "core/acquisition_items.h"
#include "core/bode.h"
#include "instrument/bode_sweep.h"

namespace velmax::cli {
namespace {

std::string Fixed(const std::optional<double>& value, const char* format) {
  if (!value) return "--";
  char text[48];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

std::string PointLine(const bode::Point& p) {
  char text[128];
  std::snprintf(text, sizeof text, "%7d Hz  %8s dB  %8s deg\n", p.frequency_hz,
                Fixed(p.gain_db, "%.2f").c_str(), Fixed(p.phase_deg, "%.1f").c_str());
  return text;
}

std::string CornerLine(const std::optional<bode::Corner>& corner) {
  if (!corner) return "-3 dB: --\n";
  char text[128];
  std::snprintf(text, sizeof text, "-3 dB: %.1f Hz  %.1f deg\n", corner->frequency_hz,
                corner->phase_deg);
  return text;
}

// A level under the noise floor is empty, and JsonNumber makes NaN null: never a bare NaN.
std::string OptionalJson(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : "null";
}

// One shape whatever the options: every member present, null where it does not apply.
std::string SweepJson(const BodeRequest& request, std::time_t started,
                      const std::vector<bode::Point>& points,
                      const std::optional<bode::Corner>& corner) {
  std::string list = "[";
  for (std::size_t k = 0; k < points.size(); ++k) {
    const bode::Point& p = points[k];
    if (k) list += ", ";
    list += JsonObject()
                .Int("frequency_hz", p.frequency_hz)
                .Raw("gain_db", OptionalJson(p.gain_db))
                .Raw("phase_deg", OptionalJson(p.phase_deg))
                .Raw("reference_v", OptionalJson(p.reference_volts))
                .Raw("response_v", OptionalJson(p.response_volts))
                .Str("rate", items::ItemText(items::kRateItems, p.rate_index))
                .Str("depth", items::ItemText(items::kDepthItems, p.depth_index))
                .Text();
  }
  JsonObject result;
  result.Raw("time", JsonTime(started))
      .Str("spacing", request.spacing == bode::Spacing::kLinear ? "linear" : "log")
      .Int("reference", request.reference_channel + 1)
      .Raw("file", request.file.empty() ? "null" : JsonString(request.file))
      .Raw("points", list + "]");
  if (corner) {
    result.Raw("corner", JsonObject()
                             .Num("frequency_hz", corner->frequency_hz)
                             .Num("gain_db", corner->gain_db)
                             .Num("phase_deg", corner->phase_deg)
                             .Text());
  } else {
    result.Raw("corner", "null");
  }
  return result.Text();
}

}  // namespace

int RunBode(const CommandContext& context) {
  if (context.line.words.size() != 1) throw UsageError("usage: velmax-cli LINK bode [OPTIONS]");
  const BodeRequest request = ReadBodeOptions(context.line);
  const std::time_t started = std::time(nullptr);
  const BodeSweepResult sweep =
      RunBodeSweep(context.link, request, [&](int, int, const bode::Point& point) {
        if (!context.line.json) context.out << PointLine(point) << std::flush;
        return true;
      });
  const std::optional<bode::Corner> corner = bode::FindCorner(sweep.points);
  if (!context.line.json) context.out << CornerLine(corner);
  int code = WriteFile(context, request.file, bode::CsvText(sweep.points));
  std::string what = sweep.step;
  if (sweep.failed_hz) what += " " + std::to_string(sweep.failed_hz) + " Hz";
  if (const int failed = ReportOutcome(context, sweep.outcome, what)) code = failed;
  if (context.line.json && code == kExitDone) {
    context.out << SweepJson(request, started, sweep.points, corner) << "\n";
  }
  return code;
}

}  // namespace velmax::cli
