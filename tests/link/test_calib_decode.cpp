// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration block: where each value sits in the 464 bytes, the 38-line listing, and
// the confirmation lines of calibration writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/calib_decode.h"
#include "support/engine_fakes.h"

namespace velmax {
namespace {

using testing::FakeView;

// Builds a calibration block byte by byte, decodes it and compares both the CalibParams filled in
// and the text lines the FakeView collected. The two helpers write big-endian values at byte
// offsets, floats in four bytes and the Dac integers in two. Distinct values are placed at the
// first or last slots of the curves in a block of zeros, so a shifted offset or swapped x and y
// shows up. DecodeCalibParams does both the filling and the listing, while the write confirmations
// are separate calls that depend on the register alone.
void PutFloatAt(std::vector<std::uint8_t>& data, std::size_t at, float value) {
  WriteU32BE(FloatBits(value), &data[at]);
}

// The cast keeps the two's complement bits, so -12 is stored as 0xFFF4 and must come back signed.
void PutIntAt(std::vector<std::uint8_t>& data, std::size_t at, std::int16_t value) {
  WriteU16BE(static_cast<std::uint16_t>(value), &data[at]);
}

TEST(CalibDecode, ValuesComeFromTheirOffsetsAndAreListedInOrder) {
  std::vector<std::uint8_t> data(kCalibDataBytes, 0);
  PutFloatAt(data, 0, 1.25f);                // CH1 R1 x1
  PutFloatAt(data, 12, -2.5f);               // CH1 R1 y2
  // Each channel has 8 ranges of 16 bytes (x1, y1, x2, y2), so range 8 ends at byte 128 and its y2
  // starts at 124.
  PutFloatAt(data, 8 * 16 - 4, 7.0f);        // CH1 R8 y2
  PutFloatAt(data, 128 + 8, 3.0f);           // CH2 R1 x2
  PutFloatAt(data, 256, 10.0f);              // LoadVolt x1
  // 123456784 is a multiple of 8, the spacing of floats of this size, so it is stored exactly and
  // prints without rounding.
  PutFloatAt(data, 272 + 16, 123456784.0f);  // LoadCurr1 x3 (0xC090): wider than its field
  PutFloatAt(data, 304 + 28, 4.0f);          // LoadCurr2 y4
  PutFloatAt(data, 336 + 4, 5.0f);           // TVCCVolt y1
  PutFloatAt(data, 352 + 24, 6.0f);          // TVCCCurr x4
  PutFloatAt(data, 384, 126.6f);             // TVCCSet x1
  PutIntAt(data, 400, -12);                  // Dac10V x1
  PutIntAt(data, 414, 4095);                 // Dac10V y4
  PutIntAt(data, 416, 100);                  // Dac20mA x1
  // Registers hold two bytes each and start at 0xC000: byte 460 is register 230, which is 0xC0E6.
  PutFloatAt(data, 432 + 28, 9.5f);          // NtcRes y4 (0xC0E6)

  CalibParams params;
  FakeView view;
  DecodeCalibParams(data.data(), params, view);

  EXPECT_EQ(params.CH1[0][0].x, 1.25f);
  EXPECT_EQ(params.CH1[0][1].y, -2.5f);
  EXPECT_EQ(params.CH1[7][1].y, 7.0f);
  EXPECT_EQ(params.CH2[0][1].x, 3.0f);
  EXPECT_EQ(params.LoadVolt[0].x, 10.0f);
  EXPECT_EQ(params.LoadCurr1[2].x, 123456784.0f);
  EXPECT_EQ(params.LoadCurr2[3].y, 4.0f);
  EXPECT_EQ(params.TVCCVolt[0].y, 5.0f);
  EXPECT_EQ(params.TVCCCurr[3].x, 6.0f);
  EXPECT_EQ(params.TVCCSet[0].x, 126.6f);
  EXPECT_EQ(params.Dac10V[0].x, -12);
  EXPECT_EQ(params.Dac10V[3].y, 4095);
  EXPECT_EQ(params.Dac20mA[0].x, 100);
  EXPECT_EQ(params.NtcRes[3].y, 9.5f);

  const auto& l = view.calib_lines;
  // Stops the test here on a wrong count, since the fixed indexes below would otherwise read past
  // the end.
  ASSERT_EQ(l.size(), 38u);
  EXPECT_EQ(l[0], std::string(35, '-'));
  EXPECT_EQ(l[1], "读校准参数成功");
  EXPECT_EQ(l[2], "                x1(adc)      y1(模拟量)   x2(adc)      y2(模拟量)");
  EXPECT_EQ(l[3], "CH1_R1    =        1.250,       0.000,       0.000,      -2.500");
  EXPECT_EQ(l[10], "CH1_R8    =        0.000,       0.000,       0.000,       7.000");
  EXPECT_EQ(l[11], "");
  EXPECT_EQ(l[12], "CH2_R1    =        0.000,       0.000,       3.000,       0.000");
  EXPECT_EQ(l[20], "");
  EXPECT_EQ(l[21], "LoadVolt  =       10.000,       0.000,       0.000,       0.000");
  EXPECT_EQ(l[22].substr(0, 12), "LoadCurr1 = ");
  // Four-point curves take two lines, points 1 and 2 and then 3 and 4. With three decimals x3
  // needs 13 characters in a field of 12, so the line grows by one instead of cutting digits.
  EXPECT_EQ(l[23], "            123456784.000,       0.000,       0.000,       0.000");
  EXPECT_EQ(l[25], "                   0.000,       0.000,       0.000,       4.000");
  EXPECT_EQ(l[26], "TVCCVolt  =        0.000,       5.000,       0.000,       0.000");
  EXPECT_EQ(l[28], "          =        0.000,       0.000,       6.000,       0.000");
  EXPECT_EQ(l[29], "");
  EXPECT_EQ(l[30], "TVCCSet   =      126.600,       0.000,       0.000,       0.000");
  EXPECT_EQ(l[31], "");
  EXPECT_EQ(l[32], "Dac10V  =    -12,     0,     0,     0,     0,     0,     0,  4095");
  EXPECT_EQ(l[33], "Dac20mA =    100,     0,     0,     0,     0,     0,     0,     0");
  EXPECT_EQ(l[34], "");
  EXPECT_EQ(l[35], "NtcRes    =        0.000,       0.000,       0.000,       0.000");
  EXPECT_EQ(l[36], "                   0.000,       0.000,       0.000,       9.500");
  EXPECT_EQ(l[37], "");
}

TEST(CalibDecode, ASecondReadReplacesTheCopyAndListsAgain) {
  std::vector<std::uint8_t> data(kCalibDataBytes, 0);
  CalibParams params;
  // The block is all zeros, so this 99 can only disappear if decoding overwrites the old copy.
  params.NtcRes[0].x = 99.0f;
  FakeView view;
  DecodeCalibParams(data.data(), params, view);
  DecodeCalibParams(data.data(), params, view);
  EXPECT_EQ(params.NtcRes[0].x, 0.0f);
  EXPECT_EQ(view.calib_lines.size(), 76u);
}

TEST(CalibDecode, WriteConfirmationsCoverTheSwitchAndTheBlockOnly) {
  struct Case {
    std::uint16_t reg;
    // Probes both sides of each limit: 464 bytes are 232 registers, so the block runs from 0xC000
    // to 0xC0E7, and 0xBFFF just before it is the switch.
    bool shown;
  } const cases[] = {{0xBFFE, false}, {0xBFFF, true},  {0xC000, true},
                     {0xC0E7, true},  {0xC0E8, false}, {0x0084, false}};
  for (const auto& c : cases) {
    FakeView view;
    LogWrite06H(c.reg, 0x5AA5, view);
    LogWrite10H(c.reg, view);
    // Each of the two calls adds one line or none, hence 2 or 0.
    EXPECT_EQ(view.calib_lines.size(), c.shown ? 2u : 0u) << c.reg;
  }
  FakeView view;
  LogWrite06H(0xBFFF, 1, view);
  LogWrite10H(0xC0E4, view);
  EXPECT_EQ(view.calib_lines, (std::vector<std::string>{"写入成功. 06H指令, 寄存器0xBFFF = 0x0001",
                                                        "写入成功. 10H指令, 寄存器0xC0E4"}));
}

}  // namespace
}  // namespace velmax
