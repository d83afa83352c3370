// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/capture_csv.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/acquisition_items.h"
#include "core/language.h"

namespace velmax {
namespace {

// 9 significant digits are enough for any single-precision value to read back unchanged.
constexpr int kFloatDigits = 9;

// to_chars ignores the locale, so the decimal mark is always a point and cannot be mistaken for
// the field separator. It writes no terminating zero, hence the append up to result.ptr.
void AppendFloat(std::string& out, float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::general, kFloatDigits);
  out.append(buffer, result.ptr);
}

// Shortest text that reads back as the same double: 0.05 steps print as 0.15, not 0.150000001.
void AppendDouble(std::string& out, double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// 4096 gives "4K" and 1000 stays "1000". Zero is excluded from the division so that it reads "0"
// and not "0K".
std::string DepthText(std::uint32_t samples) {
  if (samples != 0 && samples % 1024 == 0) return std::to_string(samples / 1024) + "K";
  return std::to_string(samples);
}

std::string RateText(int rate_index) {
  const std::string_view item = items::ItemText(items::kRateItems, rate_index);
  std::string text(item.empty() ? std::string_view("?") : item);
  char per_second[32];
  std::snprintf(per_second, sizeof per_second, "%.0f", items::SamplesPerSecond(rate_index));
  return text + " (" + per_second + " samples/s)";
}

// A carriage return counts as blank, as do spaces and tabs.
bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == line.npos; }

// A line with n commas gives n + 1 fields, empty ones included, so even an empty line yields one
// field. Quotes have no special meaning. The fields are views into the line and live only as long
// as its text.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == line.npos ? line.npos : comma - start));
    if (comma == line.npos) break;
    start = comma + 1;
  }
  return fields;
}

// The whole field must be consumed: an empty field, a leading space or a trailing unit such as
// "1.5 V" is refused, and so is a number out of the type's range.
template <typename Number>
bool ParseNumber(std::string_view field, Number& value) {
  const char* end = field.data() + field.size();
  const auto result = std::from_chars(field.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

std::string LocalTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Gives the same digits as a sample's cell in the CSV file.
std::string FloatText(float value) {
  std::string text;
  AppendFloat(text, value);
  return text;
}

double SampleTimeUs(std::uint32_t index, int rate_index) {
  const double rate = items::SamplesPerSecond(rate_index);
  // Without a usable rate each sample gets time 0 instead of a division by zero.
  if (rate <= 0.0) return 0.0;
  // index * 1e6 is exact; one division rounds once, so 20M steps stay 0.05, 0.1, 0.15, ...
  return static_cast<double>(index) * 1000000.0 / rate;
}

// A null channel has no column. The order here must match the order in which CaptureCsvText writes
// the cells, and the first name must stay time_us, which ParseCaptureCsv looks for.
std::string CaptureCsvHeader(const CaptureCsvInfo& info, const CaptureCsvChannels& channels) {
  std::string header = "time_us";
  if (channels.ch1 != nullptr) {
    header += info.measuring_mode == items::kModeHighSideCurrent ? ",ch1_mA" : ",ch1_V";
  }
  if (channels.ch2 != nullptr) header += ",ch2_V";
  return header;
}

std::string CaptureSettingsLine(const CaptureCsvInfo& info) {
  auto item = [](std::string_view text) { return std::string(text.empty() ? "?" : text); };
  std::string line = Tr("采样频率 ") +
                     item(items::ItemText(items::kRateItems, info.sample_rate_index)) +
                     Tr("  采样深度 ") + DepthText(info.sample_count) + Tr("  测量模式 ") +
                     item(items::ItemText(items::kModeItems, info.measuring_mode));
  // In this mode channel 1 holds a current, so its current range is shown in place of the voltage
  // range.
  if (info.measuring_mode == items::kModeHighSideCurrent) {
    line += Tr("  电流量程 ") +
            item(items::ItemText(items::kCurrentRangeItems, info.current_range_index));
  } else {
    line += Tr("  CH1量程 ") + item(items::ItemText(items::kRangeItems, info.ch1_range_index));
  }
  line += Tr("  CH2量程 ") + item(items::ItemText(items::kRangeItems, info.ch2_range_index));
  // The values drawn are at the probes' tips: the picture says by which factors.
  if (info.ch1_probe != 1.0 || info.ch2_probe != 1.0) {
    line += Tr("  探头 ") + std::string("CH1 ") + ProbeText(info.ch1_probe) + " CH2 " +
            ProbeText(info.ch2_probe);
  }
  if (!info.local_time.empty()) line += "  " + info.local_time;
  return line;
}

// %g drops trailing zeros: a factor of 10 gives "x10" and 0.5 gives "x0.5".
std::string ProbeText(double factor) {
  char text[32];
  std::snprintf(text, sizeof text, "x%g", factor);
  return text;
}

// Each channel pointer that is not null must give access to at least info.sample_count samples,
// since the row loop reads that many without a further check.
std::string CaptureCsvText(const CaptureCsvInfo& info, const CaptureCsvChannels& channels) {
  std::string text;
  const std::size_t columns = (channels.ch1 != nullptr) + (channels.ch2 != nullptr);
  // An estimate that spares repeated regrowth, not a limit: 4096 samples of two channels reserve
  // 512 + 4096 * 48 = 197120 bytes.
  text.reserve(512 + static_cast<std::size_t>(info.sample_count) * (14 + 17 * columns));

  text += "# Velmax capture\n";
  text += "# local_time: " + info.local_time + "\n";
  text += "# sample_rate: " + RateText(info.sample_rate_index) + "\n";
  text += "# depth: " + DepthText(info.sample_count) + " (" + std::to_string(info.sample_count) +
          " samples per channel)\n";
  text += "# mode: " + std::string(items::ItemText(items::kModeItems, info.measuring_mode)) + "\n";
  text += "# ch1_range: " + std::string(items::ItemText(items::kRangeItems, info.ch1_range_index)) +
          "\n";
  text += "# ch2_range: " + std::string(items::ItemText(items::kRangeItems, info.ch2_range_index)) +
          "\n";
  text += "# current_range: " +
          std::string(items::ItemText(items::kCurrentRangeItems, info.current_range_index)) + "\n";
  // Written only when a factor differs from 1, so a reader cannot count on this line being there.
  if (info.ch1_probe != 1.0 || info.ch2_probe != 1.0) {
    text +=
        "# probes: ch1 " + ProbeText(info.ch1_probe) + ", ch2 " + ProbeText(info.ch2_probe) + "\n";
  }
  text += CaptureCsvHeader(info, channels);
  text += '\n';

  for (std::uint32_t i = 0; i < info.sample_count; ++i) {
    AppendDouble(text, SampleTimeUs(i, info.sample_rate_index));
    if (channels.ch1 != nullptr) {
      text += ',';
      AppendFloat(text, channels.ch1[i]);
    }
    if (channels.ch2 != nullptr) {
      text += ',';
      AppendFloat(text, channels.ch2[i]);
    }
    text += '\n';
  }
  return text;
}

// Returns an empty string on success, else the line and the reason. After an error the table keeps
// what was read so far, and its columns may differ in length, so it is usable only when the result
// is empty.
std::string ParseCaptureCsv(std::string_view text, CaptureCsvTable& table) {
  table = CaptureCsvTable{};
  std::size_t line_number = 0;
  std::size_t start = 0;
  bool header_seen = false;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == text.npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // For a last line without a newline this goes one past the end of the text, which ends the
    // loop.
    start = end + 1;
    // Comments and blank lines count too, so the number in an error matches the line in the file.
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string where = "line " + std::to_string(line_number);

    if (!header_seen) {
      // Comments are accepted only ahead of the header; after it, a line starting with # is read
      // as data and fails. The mark and one space are removed, so "# depth: 4K" is kept as "depth:
      // 4K".
      if (!line.empty() && line.front() == '#') {
        line.remove_prefix(1);
        if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        table.comments.emplace_back(line);
        continue;
      }
      const auto names = SplitFields(line);
      if (names.empty() || names.front() != "time_us") return where + ": no time_us header";
      for (std::size_t i = 0; i < names.size(); ++i) table.columns.emplace_back(names[i]);
      // One list per channel column. The time column has its own list, so field i of a row goes to
      // values[i - 1].
      table.values.resize(names.size() - 1);
      header_seen = true;
      continue;
    }
    // Skipped only after the header: a blank line before it is taken for the header and refused.
    if (IsBlank(line)) continue;
    const auto fields = SplitFields(line);
    if (fields.size() != table.columns.size()) return where + ": wrong number of fields";
    double time = 0;
    if (!ParseNumber(fields[0], time)) return where + ": time is not a number";
    table.time_us.push_back(time);
    for (std::size_t i = 1; i < fields.size(); ++i) {
      float value = 0;
      if (!ParseNumber(fields[i], value)) return where + ": value is not a number";
      table.values[i - 1].push_back(value);
    }
  }
  if (!header_seen) return "no header line";
  return {};
}

}  // namespace velmax
