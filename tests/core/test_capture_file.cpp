// SPDX-License-Identifier: GPL-3.0-or-later
// A capture file read back: what CaptureCsvText wrote comes back as the same capture (and the
// same bytes when written again), in every channel layout and mode; files that are not ours
// are refused naming their line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/acquisition_items.h"
#include "core/capture_file.h"

namespace velmax {
namespace {

// Writes captures with CaptureCsvText, reads them with ReadCaptureFile and writes them again, so a
// field lost on either side shows as a changed value or changed bytes. Info fills the settings
// both directions must carry; the two channels get different range indexes so that a mix-up is
// seen. Edited starts from such a good file and replaces one line, which ties each refusal to a
// known line number.
CaptureCsvInfo Info(std::uint32_t count, int mode) {
  CaptureCsvInfo info;
  info.sample_rate_index = 3;
  info.sample_count = count;
  info.ch1_range_index = 2;
  info.ch2_range_index = 7;
  info.measuring_mode = mode;
  info.current_range_index = 1;
  info.local_time = "2026-12-31 09:41:07";
  return info;
}

TEST(CaptureFile, WrittenThenReadGivesTheSameCaptureAndBytes) {
  std::vector<float> ch1;
  std::vector<float> ch2;
  for (int i = 0; i < 1000; ++i) {
    // Steps of 0.1f and reciprocals have no short decimal form, so they come back equal only if
    // enough digits are written. The divisor starts at 3 and is never zero.
    ch1.push_back(0.1f * static_cast<float>(i) - 3.3f);
    ch2.push_back(1.0f / static_cast<float>(i + 3));
  }
  const struct {
    bool ch1;
    bool ch2;
    int mode;
  } layouts[] = {{true, true, 0}, {true, false, 0}, {false, true, 0}, {true, true, 1}};
  for (const auto& layout : layouts) {
    const CaptureCsvInfo info = Info(1000, layout.mode);
    const CaptureCsvChannels channels{layout.ch1 ? ch1.data() : nullptr,
                                      layout.ch2 ? ch2.data() : nullptr};
    const std::string text = CaptureCsvText(info, channels);
    // A new object for each layout, so that flags and samples of the previous one cannot satisfy
    // the checks.
    CaptureFile file;
    ASSERT_EQ(ReadCaptureFile(text, file), "") << text.substr(0, 300);
    EXPECT_EQ(file.has_ch1, layout.ch1);
    EXPECT_EQ(file.has_ch2, layout.ch2);
    EXPECT_EQ(file.info.sample_rate_index, 3);
    EXPECT_EQ(file.info.sample_count, 1000u);
    // Both ranges are expected back even in layouts where one channel has no column, since they
    // come from the comment lines.
    EXPECT_EQ(file.info.ch1_range_index, 2);
    EXPECT_EQ(file.info.ch2_range_index, 7);
    EXPECT_EQ(file.info.measuring_mode, layout.mode);
    EXPECT_EQ(file.info.current_range_index, 1);
    EXPECT_EQ(file.info.local_time, info.local_time);
    if (layout.ch1) EXPECT_EQ(file.ch1, ch1);
    if (layout.ch2) EXPECT_EQ(file.ch2, ch2);
    EXPECT_EQ(CaptureCsvText(file.info, file.Channels()), text);
  }
}

// A capture file saved again by an editor with CR LF line ends reads as the same capture.
TEST(CaptureFile, CrLfLineEndsReadAsTheSameCapture) {
  const std::vector<float> ch1 = {1.5f, -2.25f, 3.0f, 0.125f};
  const std::vector<float> ch2 = {-0.5f, 0.75f, 6.0f, -6.0f};
  const CaptureCsvInfo info = Info(4, 0);
  const std::string text = CaptureCsvText(info, {ch1.data(), ch2.data()});
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Guards the test itself: without line ends to replace, the checks below would prove nothing
  // about CR LF.
  ASSERT_NE(crlf, text);
  CaptureFile file;
  ASSERT_EQ(ReadCaptureFile(crlf, file), "");
  EXPECT_EQ(file.ch1, ch1);
  EXPECT_EQ(file.ch2, ch2);
  EXPECT_EQ(file.info.local_time, info.local_time);
  EXPECT_EQ(file.info.ch2_range_index, info.ch2_range_index);
  // A CR left on a field or on the local time would surface here, as the rewritten text must equal
  // the LF original.
  EXPECT_EQ(CaptureCsvText(file.info, file.Channels()), text);
}

// The lines of a good two-channel file of three samples at 1M, changed by `edit`.
std::string Edited(int line, const std::string& replacement) {
  const std::vector<float> samples = {1.0f, 2.0f, 3.0f};
  CaptureCsvInfo info = Info(3, 0);
  info.sample_rate_index = 12;
  const std::string text = CaptureCsvText(info, {samples.data(), samples.data()});
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    // Relies on the text ending with a line end: with none found, end + 1 would wrap to 0 and the
    // loop would start over.
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // The line number counts from 1, as in the messages; at() throws if it lies outside the file.
  lines.at(static_cast<std::size_t>(line - 1)) = replacement;
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(CaptureFile, FilesThatAreNotOursAreRefusedNamingTheLine) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"time_us,ch1_V\n0,1\n", "line 1: not a Velmax capture file (no \"# Velmax capture\")"},
      {"[Main]\nIPAddr=1\n", "line 1: not a Velmax capture file (no \"# Velmax capture\")"},
      {Edited(2, "# local_time: $(rm -rf ~)"), "line 2: local_time is not a time"},
      {Edited(3, "# sample_rate: 7G (7 samples/s)"), "line 3: unknown sample rate"},
      {Edited(4, "# depth: 3K (999999999 samples per channel)"),
       "line 4: depth is not a sample count of 1 to 131072"},
      {Edited(4, "# depth: 4 (4 samples per channel)"), "line 13: 3 rows, the depth line says 4"},
      {Edited(5, "# mode: 万用表"), "line 5: unknown mode"},
      {Edited(6, "# ch2_range: ±13.8V"), "line 6: expected \"# ch1_range: ...\""},
      {Edited(8, "# current_range: 5A"), "line 8: unknown current range"},
      {Edited(9, "time_us,ch1_V,ch3_V"), "line 9: unexpected column 'ch3_V'"},
      {Edited(9, "time_us,ch1_mA,ch2_V"), "line 9: unexpected column 'ch1_mA'"},
      {Edited(11, "2,1,x"), "line 11: value is not a number"},
      {Edited(11, "1.5,1,1"), "line 11: time does not follow the sample rate"},
      {Edited(11, "1,1"), "line 11: wrong number of fields"},
      // The channels in the other order would be read swapped: refused instead.
      {Edited(9, "time_us,ch2_V,ch1_V"), "line 9: unexpected column 'ch1_V'"},
      {Edited(9, "time_us,ch2_V,ch2_V"), "line 9: unexpected column 'ch2_V'"},
  };
  for (const auto& c : cases) {
    CaptureFile file;
    EXPECT_EQ(ReadCaptureFile(c.text, file), c.message) << c.text;
    // A refused file must not claim a channel, even when the fault comes after some rows were
    // good.
    EXPECT_FALSE(file.has_ch1 || file.has_ch2);
  }
}

}  // namespace
}  // namespace velmax
