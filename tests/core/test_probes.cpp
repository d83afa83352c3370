// SPDX-License-Identifier: GPL-3.0-or-later
// The probe factors that the window, velmax-cli and the module share: the texts that are one
// and those that are none, no factor on CH1's current, and the scaled capture.
#include <gtest/gtest.h>

#include <optional>

#include "core/acquisition_items.h"
#include "core/probes.h"

namespace velmax {
namespace {

TEST(Probes, TextsThatAreAFactorAndTextsThatAreNone) {
  const struct {
    const char* text;
    std::optional<double> factor;
  } cases[] = {
      {"10", 10.0},
      {"x10", 10.0},
      {"X100", 100.0},
      {"\u00D72.5", 2.5},
      {"x0.001", 0.001},
      {"1e6", 1e6},
      {"0", std::nullopt},
      {"x0", std::nullopt},
      {"-10", std::nullopt},
      {"0.0009", std::nullopt},
      {"x1000001", std::nullopt},
      {"", std::nullopt},
      {"x", std::nullopt},
      {" 10", std::nullopt},
      {"10V", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"xx10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseProbeFactor(c.text), c.factor) << c.text;
}

TEST(Probes, CurrentThroughTheShuntTakesNoFactorAndTheScaledCopyLeavesTheCaptureAlone) {
  const ProbeFactors chosen{10.0, 100.0};
  EXPECT_EQ(AppliedProbes(chosen, 0), chosen);  // "示波器"
  EXPECT_EQ(AppliedProbes(chosen, items::kModeHighSideCurrent), (ProbeFactors{1.0, 100.0}));

  Capture capture(4);
  capture.ch1 = {0.1f, -0.2f, 0.3f, 9.0f};
  capture.ch2 = {1.0f, 2.0f, 3.0f, 9.0f};
  capture.sample_count = 3;
  capture.sample_rate_index = 5;
  capture.sequence = 7;
  Capture scaled(0);
  EXPECT_EQ(&ScaledByProbes(capture, {}, scaled), &capture);
  const Capture& shown = ScaledByProbes(capture, chosen, scaled);
  ASSERT_EQ(&shown, &scaled);
  EXPECT_EQ(shown.ch1[0], static_cast<float>(0.1f * 10.0));
  EXPECT_EQ(shown.ch1[1], static_cast<float>(-0.2f * 10.0));
  EXPECT_EQ(shown.ch2[2], 300.0f);
  EXPECT_EQ(shown.ch1.size(), 3u);  // grown to the samples scaled, not to the buffer
  EXPECT_EQ(shown.sample_count, 3u);
  EXPECT_EQ(shown.sample_rate_index, 5);
  EXPECT_EQ(shown.sequence, 7u);
  EXPECT_EQ(capture.ch1[0], 0.1f);
}

}  // namespace
}  // namespace velmax
