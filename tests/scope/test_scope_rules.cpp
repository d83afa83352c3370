// SPDX-License-Identifier: GPL-3.0-or-later
// The scope's arithmetic without widgets: the acquisition block, the axes of the measuring
// modes, the height steps, the offset rule, the time step per rate, the cursor texts and the
// envelope a long trace hands to the plot.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/acquisition_block.h"
#include "core/scope_tables.h"
#include "scope/cursor_text.h"
#include "scope/display_rules.h"
#include "scope/trace_envelope.h"

namespace velmax::scope {
namespace {

TEST(AcquisitionBlock, WordsInRegisterOrder) {
  using Block = AcquisitionBlock;
  AcquisitionSettings s;  // the controls' start values
  EXPECT_EQ(BuildAcquisitionBlock(s),
            (Block{0, 1, 1, 0, 0, 0, 0, 12, 0, 32767, 50, 0, 0, 0, 3, 1}));

  s.ch2_enabled = false;
  EXPECT_EQ(BuildAcquisitionBlock(s)[14], 1);

  AcquisitionSettings t;
  t.measuring_mode = 2;
  t.ch1_range = 7;
  t.ch2_range = 3;
  t.rate_index = 16;
  t.depth_index = 4;
  t.trigger_level = 65535;
  t.trigger_position = 100;
  t.trigger_mode = 2;
  t.trigger_channel = 1;
  t.trigger_edge = 1;
  EXPECT_EQ(BuildAcquisitionBlock(t),
            (Block{2, 1, 1, 7, 3, 0, 0, 16, 4, 65535, 100, 2, 1, 1, 3, 1}));
}

TEST(DisplayRules, HeightUpStepsDownToAboutAFifthAndStops) {
  float h = 10.0f;
  std::vector<float> seen;
  for (int i = 0; i < 20; ++i) seen.push_back(h = HeightUp(h));
  const float expected[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5);
  EXPECT_NEAR(seen[16], 0.2f, 1e-5);
  for (std::size_t i = 17; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[16]);
}

TEST(DisplayRules, HeightDownGrowsByDecadesAndIsNoInverseOfUp) {
  float h = 10.0f;
  std::vector<float> seen;
  for (int i = 0; i < 20; ++i) seen.push_back(h = HeightDown(h));
  const std::vector<float> expected = {11,  21,  31,  41,  51,  61,  71,  81,  91,   101,
                                       201, 301, 401, 501, 601, 701, 801, 901, 1001, 2001};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(HeightUp(HeightDown(10.0f)), 1.0f);
  EXPECT_EQ(HeightDown(0.0f), 0.0f);  // nothing to grow from
}

TEST(DisplayRules, OffsetAndCurrentModeAxes) {
  EXPECT_EQ(PlaceSpan(28, 50), (AxisLimits{-14, 14}));
  EXPECT_EQ(PlaceSpan(28, 75), (AxisLimits{-7, 21}));
  EXPECT_EQ(PlaceSpan(28, 0), (AxisLimits{-28, 0}));
  EXPECT_EQ(PlaceSpan(0.2, 50), (AxisLimits{-0.1, 0.1}));
  EXPECT_EQ(CurrentModeCh1Axis(0), (AxisLimits{-10, 150}));
  EXPECT_EQ(CurrentModeCh1Axis(1), (AxisLimits{-10, 1500}));
  EXPECT_EQ(kCurrentModeCh2Axis, (AxisLimits{-2, 36}));
}

TEST(ScopeTables, TimeStepPerRateAndDepths) {
  EXPECT_DOUBLE_EQ(TimeStepUs(16), 0.05);  // "20M"
  EXPECT_DOUBLE_EQ(TimeStepUs(0), 10000);  // "100"
  EXPECT_DOUBLE_EQ(TimeStepUs(12), 1);     // "1M"
  EXPECT_NEAR(1023 * TimeStepUs(16), 51.15, 1e-9);
  EXPECT_DOUBLE_EQ(TimeStepUs(-1), 10000);  // nothing chosen: the first item
  EXPECT_EQ(DepthSamples(0), 1024u);
  EXPECT_EQ(DepthSamples(4), 16384u);
  EXPECT_EQ(DepthSamples(9), 524288u);
  EXPECT_EQ(DepthSamples(10), 1024u);
}

TEST(CursorText, FormatsOfTheMeasurements) {
  EXPECT_EQ(TimeDiffText(100.0f, 350.6f), "250us");
  EXPECT_EQ(FrequencyText(100.0f, 350.6f), "3990.423Hz");
  EXPECT_EQ(TimeDiffText(350.0f, 100.0f), "-250us");
  EXPECT_EQ(FrequencyText(350.0f, 100.0f), "-4000.000Hz");
  EXPECT_EQ(TimeDiffText(0, 0), "0us");
  EXPECT_EQ(FrequencyText(5, 5), "0.000Hz");
  EXPECT_EQ(TimeDiffText(0, -0.9f), "0us");  // toward zero
  EXPECT_EQ(TimeDiffText(0, 1e30f), "2147483647us");
  EXPECT_EQ(LevelDiffText(1.5f - 0.25f, "V"), "1.250V");
  EXPECT_EQ(LevelDiffText(0, "V"), "0.000V");
  EXPECT_EQ(LevelDiffText(-12.5f, "mA"), "-12.500mA");
  EXPECT_EQ(LevelText(-0.0004), "-0.000");
  EXPECT_EQ(LevelText(9.9996), "10.000");
}

// The envelope keeps every column's smallest and largest sample in time order, and the
// samples just outside the span.
TEST(TraceEnvelope, KeepsEachColumnsExtremesAndTheEdges) {
  const std::size_t n = 100000;
  std::vector<double> t(n), l(n);
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = static_cast<double>(i);
    l[i] = std::sin(i * 0.01) + ((i % 997 == 0) ? 5.0 : 0.0);  // sharp spikes must survive
  }
  QVector<QCPGraphData> out;
  const int columns = 500;
  BuildTraceEnvelope(t.data(), l.data(), n, 1000.5, 90000.5, columns, &out);
  ASSERT_LE(out.size(), 2 * columns + 2);
  EXPECT_EQ(out.front().key, 1000);  // the sample before the span
  EXPECT_EQ(out.back().key, 90001);  // and the one after it
  for (int k = 1; k < out.size(); ++k) EXPECT_LT(out[k - 1].key, out[k].key);
  int spikes = 0;
  for (const QCPGraphData& p : out) {
    EXPECT_EQ(p.value, l[static_cast<std::size_t>(p.key)]);
    if (p.value > 4) ++spikes;
  }
  int expected_spikes = 0;
  for (std::size_t i = 1001; i <= 90000; ++i) expected_spikes += (i % 997 == 0);
  EXPECT_EQ(spikes, expected_spikes);
  double low = 1e9;
  for (const QCPGraphData& p : out) low = std::min(low, p.value);
  EXPECT_NEAR(low, -1, 1e-6);

  // Few samples per column: handed over as they are.
  BuildTraceEnvelope(t.data(), l.data(), n, 10, 20, columns, &out);
  ASSERT_EQ(out.size(), 13);  // 10 .. 20 and one more on each side
  EXPECT_EQ(out.front().key, 9);
  EXPECT_EQ(out.back().key, 21);
  BuildTraceEnvelope(t.data(), l.data(), 0, 0, 1, columns, &out);
  EXPECT_TRUE(out.isEmpty());
}

}  // namespace
}  // namespace velmax::scope
