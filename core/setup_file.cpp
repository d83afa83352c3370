// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/setup_file.h"

#include <charconv>
#include <iterator>

#include "core/acquisition_items.h"
#include "core/bode.h"
#include "core/math_trace.h"
#include "core/output_words.h"
#include "core/scope_tables.h"
#include "core/spectrum.h"

namespace velmax {
namespace {

constexpr std::string_view kFirstLine = "# Velmax setup";
// Longer lines are no setup line of ours; keeps a stray binary file from being held whole.
constexpr std::size_t kMaxLineLength = 256;
constexpr std::size_t kMaxLines = 1000;

constexpr int Last(std::size_t count) { return static_cast<int>(count) - 1; }

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == text.npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Item indexes of the window's lists, levels of its bars and edits. The generator's levels
// are those its item lists offer; the DC levels are those their registers take.
constexpr SetupKey kKeys[] = {
    {"sample_rate", 0, Last(items::kRateItems.size())},
    {"depth", 0, Last(items::kDepthItems.size())},
    {"trigger_channel", 0, Last(scope::kTriggerChannelItems.size())},
    {"trigger_mode", 0, Last(scope::kTriggerModeItems.size())},
    {"trigger_edge", 0, Last(scope::kTriggerEdgeItems.size())},
    {"trigger_level", 0, scope::kTriggerLevelMax},
    {"trigger_position", 0, scope::kTriggerPositionMax},
    {"ch1_range", 0, Last(items::kRangeItems.size())},
    {"ch2_range", 0, Last(items::kRangeItems.size())},
    {"ch1_coupling", 0, 1},  // 0 AC, 1 DC, as the coupling registers take them
    {"ch2_coupling", 0, 1},
    {"ch2_enabled", 0, 1},
    {"measuring_mode", 0, Last(items::kModeItems.size())},
    {"current_range", 0, Last(items::kCurrentRangeItems.size())},
    // The probes' factors in thousandths (x10 is 10000), 0.001 to 1000000.
    {"ch1_probe_milli", 1, 1000000000},
    {"ch2_probe_milli", 1, 1000000000},
    {"generator_wave_type", 0, Last(kWaveTypeItems.size())},
    {"generator_vpp_mv", 0, 20000},
    {"generator_offset_mv", -10000, 10000},
    {"generator_frequency_hz", 0, 100000},
    {"generator_duty_percent", 0, 100},
    {"generator_count", 0, 18},  // item of "波形个数", 0 endless
    {"dc_voltage_mv", -32768, 32767},
    {"dc_current_ua", 0, 65535},
    {"tvcc", 0, Last(kTvccItems.size())},
    {"display_height_steps", -60, 60},  // "高度+" (negative) or "高度-" from "原始大小"
    {"display_ch1_offset", 0, 100},
    {"display_ch2_offset", 0, 100},
    // The views: items of "视图", the spectrum's window, unit and averaging, "运算" and its
    // scale, XY's equal scales.
    {"view", 0, 3},
    {"spectrum_window", 0, kSpectrumWindowCount - 1},
    {"spectrum_unit", 0, Last(kSpectrumUnitItems.size())},
    {"spectrum_averages", 0, Last(kSpectrumAverageChoices.size())},  // item of the choices
    {"math_operation", 0, kMathOperationCount - 1},
    {"math_scale", 0, Last(kMathHalfSpans.size())},  // item of the half spans
    {"xy_equal_scales", 0, 1},
    // The network analyzer's sweep: frequencies in whole hertz, 0 log or 1 linear spacing,
    // the stimulus in mV, the reference channel (0 CH1, 1 CH2), the settling time per point.
    {"bode_start_hz", bode::kLowestHz, bode::kHighestHz},
    {"bode_stop_hz", bode::kLowestHz, bode::kHighestHz},
    {"bode_points", bode::kFewestPoints, bode::kMostPoints},
    {"bode_spacing", 0, 1},
    {"bode_vpp_mv", 1, 20000},
    {"bode_offset_mv", -10000, 10000},
    {"bode_reference", 0, 1},
    {"bode_settle_ms", 0, 60000},
};

const SetupKey* FindKey(std::string_view name) {
  for (const SetupKey& key : kKeys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

}  // namespace

std::vector<SetupKey> SetupKeys() { return {std::begin(kKeys), std::end(kKeys)}; }

bool SetupValues::Set(std::string_view key, int value) {
  const SetupKey* known = FindKey(key);
  if (known == nullptr || value < known->minimum || value > known->maximum) return false;
  values_.insert_or_assign(std::string(key), value);
  return true;
}

std::optional<int> SetupValues::Get(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::string SetupText(const SetupValues& setup) {
  std::string text(kFirstLine);
  text += '\n';
  for (const SetupKey& key : SetupKeys()) {
    if (const auto value = setup.Get(key.name)) {
      text += std::string(key.name) + " = " + std::to_string(*value) + "\n";
    }
  }
  return text;
}

std::string ParseSetup(std::string_view text, SetupValues& setup) {
  setup = SetupValues{};
  SetupValues read;
  std::size_t line_number = 0;
  std::size_t start = 0;
  bool first_seen = false;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == text.npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    const std::string where = "line " + std::to_string(line_number);
    if (line_number > kMaxLines) return where + ": too many lines for a setup file";
    if (raw.size() > kMaxLineLength) return where + ": line too long for a setup file";
    const std::string_view line = Trimmed(raw);
    if (!first_seen) {
      if (line != kFirstLine) return where + ": not a Velmax setup file (no \"# Velmax setup\")";
      first_seen = true;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == line.npos) return where + ": no \"key = value\"";
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::string_view value_text = Trimmed(line.substr(equals + 1));
    const std::string named = where + ": " + std::string(name);
    const SetupKey* key = FindKey(name);
    if (key == nullptr) return named + ": unknown key";
    if (read.Get(name)) return named + ": given twice";
    int value = 0;
    const char* value_end = value_text.data() + value_text.size();
    const auto parsed = std::from_chars(value_text.data(), value_end, value);
    if (value_text.empty() || parsed.ec != std::errc() || parsed.ptr != value_end) {
      return named + ": '" + std::string(value_text) + "' is not a whole number";
    }
    if (!read.Set(name, value)) {
      return named + ": " + std::to_string(value) + " is outside " + std::to_string(key->minimum) +
             " to " + std::to_string(key->maximum);
    }
  }
  if (!first_seen) return "not a Velmax setup file (empty)";
  setup = read;
  return {};
}

}  // namespace velmax
