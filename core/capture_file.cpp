// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/capture_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/acquisition_items.h"
#include "core/register_map.h"

namespace velmax {
namespace {

// The comment lines in the order CaptureCsvText writes them, each "name: value".
enum Comment {
  kTitle,
  kLocalTime,
  kSampleRate,
  kDepth,
  kMode,
  kCh1Range,
  kCh2Range,
  kCurrentRange,
  kCommentCount
};
constexpr std::string_view kCommentNames[kCommentCount] = {
    "", "local_time", "sample_rate", "depth", "mode", "ch1_range", "ch2_range", "current_range"};

std::string Line(std::size_t index) { return "line " + std::to_string(index + 1); }

template <std::size_t N>
int ItemIndex(const std::array<std::string_view, N>& table, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] == text) return static_cast<int>(i);
  }
  return -1;
}

// The time stamp as LocalTimeText writes it; anything else could carry text of any kind
// into the next export.
bool IsLocalTime(std::string_view text) {
  constexpr std::string_view kPattern = "0000-00-00 00:00:00";
  if (text.size() != kPattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kPattern[i] == '0' ? !digit : text[i] != kPattern[i]) return false;
  }
  return true;
}

// The comments as values, or what is wrong with which of them.
std::string ReadComments(const std::vector<std::string>& comments, CaptureCsvInfo& info) {
  if (comments.empty() || comments[kTitle] != "Velmax capture") {
    return Line(0) + ": not a Velmax capture file (no \"# Velmax capture\")";
  }
  // Each line there is checked before their number, so that the first wrong line is named.
  std::string_view values[kCommentCount];
  const std::size_t present = std::min<std::size_t>(comments.size(), kCommentCount);
  for (std::size_t i = kLocalTime; i < present; ++i) {
    const std::string_view comment = comments[i];
    const std::string prefix = std::string(kCommentNames[i]) + ": ";
    if (comment.substr(0, prefix.size()) != prefix) {
      return Line(i) + ": expected \"# " + prefix + "...\"";
    }
    values[i] = comment.substr(prefix.size());
  }
  if (present > kLocalTime && !IsLocalTime(values[kLocalTime])) {
    return Line(kLocalTime) + ": local_time is not a time";
  }
  // A file of scaled values says by which probes after the current range.
  const bool probes = comments.size() == kCommentCount + 1 &&
                      std::sscanf(comments[kCommentCount].c_str(), "probes: ch1 x%lf, ch2 x%lf",
                                  &info.ch1_probe, &info.ch2_probe) == 2 &&
                      info.ch1_probe > 0 && info.ch2_probe > 0;
  if (comments.size() != kCommentCount && !probes) {
    return Line(present) + ": the capture file's comment lines are not those Velmax writes";
  }
  info.local_time = std::string(values[kLocalTime]);

  const std::string_view rate = values[kSampleRate].substr(0, values[kSampleRate].find(' '));
  info.sample_rate_index = ItemIndex(items::kRateItems, rate);
  if (info.sample_rate_index < 0) return Line(kSampleRate) + ": unknown sample rate";

  const std::string_view depth = values[kDepth];
  const std::size_t open = depth.find(" (");
  std::uint32_t count = 0;
  const char* first = open == depth.npos ? nullptr : depth.data() + open + 2;
  const auto parsed =
      first ? std::from_chars(first, depth.data() + depth.size(), count) : std::from_chars_result{};
  if (first == nullptr || parsed.ec != std::errc() || count == 0 ||
      count > reg::kMaxCaptureSamples) {
    return Line(kDepth) + ": depth is not a sample count of 1 to " +
           std::to_string(reg::kMaxCaptureSamples);
  }
  info.sample_count = count;

  info.measuring_mode = ItemIndex(items::kModeItems, values[kMode]);
  info.ch1_range_index = ItemIndex(items::kRangeItems, values[kCh1Range]);
  info.ch2_range_index = ItemIndex(items::kRangeItems, values[kCh2Range]);
  info.current_range_index = ItemIndex(items::kCurrentRangeItems, values[kCurrentRange]);
  if (info.measuring_mode < 0) return Line(kMode) + ": unknown mode";
  if (info.ch1_range_index < 0) return Line(kCh1Range) + ": unknown range";
  if (info.ch2_range_index < 0) return Line(kCh2Range) + ": unknown range";
  if (info.current_range_index < 0) return Line(kCurrentRange) + ": unknown current range";
  return {};
}

}  // namespace

std::string ReadCaptureFile(std::string_view text, CaptureFile& file) {
  file = CaptureFile{};
  if (text.size() > kMaxCaptureFileBytes) return "the file is too large for a capture file";
  CaptureCsvTable table;
  const std::string parsed = ParseCaptureCsv(text, table);
  // The comments first: a file that is not ours is named as such, not by its first number.
  CaptureCsvInfo info;
  if (std::string wrong = ReadComments(table.comments, info); !wrong.empty()) return wrong;
  if (!parsed.empty()) return parsed;

  const std::size_t header = table.comments.size();
  const std::string ch1_name =
      info.measuring_mode == items::kModeHighSideCurrent ? "ch1_mA" : "ch1_V";
  bool has_ch1 = false;
  bool has_ch2 = false;
  for (std::size_t i = 1; i < table.columns.size(); ++i) {
    const std::string& name = table.columns[i];
    const bool ch1 = name == ch1_name && !has_ch1 && !has_ch2;
    const bool ch2 = name == "ch2_V" && !has_ch2;
    if (!ch1 && !ch2) return Line(header) + ": unexpected column '" + name + "'";
    (ch1 ? has_ch1 : has_ch2) = true;
  }
  if (!has_ch1 && !has_ch2) return Line(header) + ": no channel column";

  const std::size_t rows = table.time_us.size();
  if (rows != info.sample_count) {
    return Line(header + 1 + std::min<std::size_t>(rows, info.sample_count)) + ": " +
           std::to_string(rows) + " rows, the depth line says " + std::to_string(info.sample_count);
  }
  for (std::size_t i = 0; i < rows; ++i) {
    if (table.time_us[i] != SampleTimeUs(static_cast<std::uint32_t>(i), info.sample_rate_index)) {
      return Line(header + 1 + i) + ": time does not follow the sample rate";
    }
  }
  file.info = info;
  file.has_ch1 = has_ch1;
  file.has_ch2 = has_ch2;
  std::size_t column = 0;
  if (has_ch1) file.ch1 = std::move(table.values[column++]);
  if (has_ch2) file.ch2 = std::move(table.values[column]);
  return {};
}

}  // namespace velmax
