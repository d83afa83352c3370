// SPDX-License-Identifier: GPL-3.0-or-later
// The listing of a known calibration block, line for line: every group, both field formats,
// negative integers, a value wider than its field and the blank lines between the groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/calib_decode.h"
#include "link/modbus_frames.h"
#include "support/engine_fakes.h"

namespace velmax {
namespace {

// Every single of the block gets a value of its own: group base + index / 4, so that any
// value printed in the wrong place shows.
std::vector<std::uint8_t> KnownBlock() {
  // Byte layout filled below: CH1 at 0, CH2 at 128, the load and TVCC readings at 256, the TVCC
  // settings at 384, the DAC integers at 400 and NtcRes at 432, all big-endian.
  std::vector<std::uint8_t> data(kCalibDataBytes, 0);
  auto put = [&](std::size_t at, float v) { WriteU32BE(FloatBits(v), &data[at]); };
  // Eight ranges of two points, each an x and a y, make 32 singles. Index 4 is therefore the first
  // x of CH1_R2 and holds 1001.000. The steps of 0.25, 0.5 and 3.125 are exact in binary, so no
  // rounding blurs the printed decimals.
  for (std::size_t i = 0; i < 32; ++i) put(4 * i, 1000.0f + 0.25f * static_cast<float>(i));
  for (std::size_t i = 0; i < 32; ++i) put(128 + 4 * i, -2000.0f - 0.5f * static_cast<float>(i));
  // One run covers five groups of 4, 8, 8, 4 and 8 singles; TVCCVolt starts at index 20, which is
  // 62.500.
  for (std::size_t i = 0; i < 32; ++i) put(256 + 4 * i, 3.125f * static_cast<float>(i));
  put(384, 126.6f);
  put(388, 1.26f);
  put(392, 36.0f);
  put(396, 4.44f);
  // Both limits of a signed 16-bit value are here. In the listing -32768 fills its six-character
  // field completely, so no space follows the comma before it.
  const std::int16_t ints[16] = {500, -12, 1500, 1234, 2500, -32768, 3500, 32767,
                                 300, 1,   800,  -7,   2500, 14000,  3500, 0};
  for (std::size_t i = 0; i < 16; ++i)
    WriteU16BE(static_cast<std::uint16_t>(ints[i]), &data[400 + 2 * i]);
  for (std::size_t i = 0; i < 8; ++i) put(432 + 4 * i, 0.02f * static_cast<float>(i));
  // This replaces the 0.14 the loop has just written, so it must come after it. The nearest single
  // to 123456789 is 123456792, which is what the listing shows.
  put(432 + 4 * 7, 123456789.0f);  // NtcRes y4: wider than "%12.3f"
  return data;
}

TEST(CalibListing, KnownBlockListsAsTheGoldenText) {
  const std::vector<std::uint8_t> data = KnownBlock();
  CalibParams params;
  testing::FakeView view;
  DecodeCalibParams(data.data(), params, view);

  // The text is compared exactly, spaces included. The second TVCCCurr line carries an equals
  // sign, unlike the other continuation lines.
  const std::vector<std::string> golden = {
      "-----------------------------------",
      "读校准参数成功",
      "                x1(adc)      y1(模拟量)   x2(adc)      y2(模拟量)",
      "CH1_R1    =     1000.000,    1000.250,    1000.500,    1000.750",
      "CH1_R2    =     1001.000,    1001.250,    1001.500,    1001.750",
      "CH1_R3    =     1002.000,    1002.250,    1002.500,    1002.750",
      "CH1_R4    =     1003.000,    1003.250,    1003.500,    1003.750",
      "CH1_R5    =     1004.000,    1004.250,    1004.500,    1004.750",
      "CH1_R6    =     1005.000,    1005.250,    1005.500,    1005.750",
      "CH1_R7    =     1006.000,    1006.250,    1006.500,    1006.750",
      "CH1_R8    =     1007.000,    1007.250,    1007.500,    1007.750",
      "",
      "CH2_R1    =    -2000.000,   -2000.500,   -2001.000,   -2001.500",
      "CH2_R2    =    -2002.000,   -2002.500,   -2003.000,   -2003.500",
      "CH2_R3    =    -2004.000,   -2004.500,   -2005.000,   -2005.500",
      "CH2_R4    =    -2006.000,   -2006.500,   -2007.000,   -2007.500",
      "CH2_R5    =    -2008.000,   -2008.500,   -2009.000,   -2009.500",
      "CH2_R6    =    -2010.000,   -2010.500,   -2011.000,   -2011.500",
      "CH2_R7    =    -2012.000,   -2012.500,   -2013.000,   -2013.500",
      "CH2_R8    =    -2014.000,   -2014.500,   -2015.000,   -2015.500",
      "",
      "LoadVolt  =        0.000,       3.125,       6.250,       9.375",
      "LoadCurr1 =       12.500,      15.625,      18.750,      21.875",
      "                  25.000,      28.125,      31.250,      34.375",
      "LoadCurr2 =       37.500,      40.625,      43.750,      46.875",
      "                  50.000,      53.125,      56.250,      59.375",
      "TVCCVolt  =       62.500,      65.625,      68.750,      71.875",
      "TVCCCurr  =       75.000,      78.125,      81.250,      84.375",
      "          =       87.500,      90.625,      93.750,      96.875",
      "",
      "TVCCSet   =      126.600,       1.260,      36.000,       4.440",
      "",
      "Dac10V  =    500,   -12,  1500,  1234,  2500,-32768,  3500, 32767",
      "Dac20mA =    300,     1,   800,    -7,  2500, 14000,  3500,     0",
      "",
      "NtcRes    =        0.000,       0.020,       0.040,       0.060",
      "                   0.080,       0.100,       0.120,123456792.000",
      "",
  };

  // The count includes the blank lines. It is asserted, not merely expected, because the loop
  // below indexes calib_lines and must not run past its end.
  ASSERT_EQ(view.calib_lines.size(), 38u);
  for (std::size_t i = 0; i < golden.size(); ++i) {
    EXPECT_EQ(view.calib_lines[i], golden[i]) << "line " << i + 1;
  }
}

}  // namespace
}  // namespace velmax
