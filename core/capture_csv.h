// SPDX-License-Identifier: GPL-3.0-or-later
// The capture file: `#` comment lines that describe the capture, one header line
// `time_us,ch1_V,ch2_V` (`ch1_mA` in the high-side current mode, a channel that was not drawn
// left out) and one row per sample. Times follow from the rate the capture was taken with;
// values carry 9 significant digits, so that reading them back gives the same float; the
// decimal point is always `.`. The window's export and the command line both write it here.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace velmax {

// What the comment lines say about a capture, by the window's item indexes.
struct CaptureCsvInfo {
  int sample_rate_index = 12;  // "1M"
  std::uint32_t sample_count = 0;
  int ch1_range_index = 0;
  int ch2_range_index = 0;
  int measuring_mode = 0;
  int current_range_index = 0;
  std::string local_time;  // "2026-12-31 09:41:07", see LocalTimeText
  // The probe factors the values were scaled by; a file says "# probes: ch1 x10, ch2 x1"
  // after the current range only when one of them is not 1.
  double ch1_probe = 1.0;
  double ch2_probe = 1.0;
};

// "x10", "x1", "x0.5": a probe factor as the files and the window show it.
std::string ProbeText(double factor);

// The samples of the drawn channels; a null channel was not drawn and gets no column. Each
// non-null pointer holds at least info.sample_count samples.
struct CaptureCsvChannels {
  const float* ch1 = nullptr;
  const float* ch2 = nullptr;
};

// "YYYY-MM-DD hh:mm:ss" of `when` in the local time zone.
std::string LocalTimeText(std::time_t when);

// A single-precision value in 9 significant digits with a '.' decimal point: reading the text
// back gives the same float.
std::string FloatText(float value);

// Microseconds from the first sample to sample `index` at a rate item.
double SampleTimeUs(std::uint32_t index, int rate_index);

// The header line without its line end: "time_us,ch1_V,ch2_V" and its variants.
std::string CaptureCsvHeader(const CaptureCsvInfo& info, const CaptureCsvChannels& channels);

// The capture's settings on one line, for a saved picture: rate, depth, measuring mode, the
// ranges (the current range in the high-side current mode) and the time of the capture, e.g.
// "采样频率 1M  采样深度 16K  测量模式 示波器  CH1量程 ±13.8V  CH2量程 ±13.8V  2026-12-31
// 09:41:07".
std::string CaptureSettingsLine(const CaptureCsvInfo& info);

// The whole file text.
std::string CaptureCsvText(const CaptureCsvInfo& info, const CaptureCsvChannels& channels);

// A capture file read back: its comment lines (without "# "), the header's column names and
// one vector per column (times as doubles, channel values as the floats that were written).
struct CaptureCsvTable {
  std::vector<std::string> comments;
  std::vector<std::string> columns;
  std::vector<double> time_us;
  std::vector<std::vector<float>> values;  // one per column after time_us
};

// Parses a capture file; returns an empty string on success, else what is wrong and where.
std::string ParseCaptureCsv(std::string_view text, CaptureCsvTable& table);

}  // namespace velmax
