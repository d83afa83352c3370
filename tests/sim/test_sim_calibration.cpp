// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual instrument's calibration the way round the instrument works it: raw ADC codes
// come from the signals, the readings are the calibration points applied to them, the DAC and
// TVCC codes drive the outputs; and the state file that keeps the block over a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/register_map.h"
#include "link/modbus_frames.h"
#include "sim/state_file.h"
#include "sim_bench.h"

namespace norvane {
namespace {

namespace reg = velmax::reg;
using testing::SimBench;

constexpr int kCh1 = 0, kLoadVolt = 2, kTvcc = 4;  // indexes of readings and raw readings

std::vector<std::uint16_t> FloatPoint(float x, float y) {
  const std::uint32_t xb = velmax::FloatBits(x), yb = velmax::FloatBits(y);
  return {static_cast<std::uint16_t>(xb >> 16), static_cast<std::uint16_t>(xb),
          static_cast<std::uint16_t>(yb >> 16), static_cast<std::uint16_t>(yb)};
}

float Reading(SimBench& sim, int index) {
  return sim.ReadFloat(static_cast<std::uint16_t>(0x000C + 2 * index));
}
float Raw(SimBench& sim, int index) {
  return sim.ReadFloat(static_cast<std::uint16_t>(reg::kRawReadings + 2 * index));
}

TEST(SimCalibration, RawCodesFollowTheSignalAndReadingsFollowThePoints) {
  SimBench sim;
  // 5 V on CH1 through the DAC: the raw code of the +-13.8 V range, the reading 5 V.
  sim.host.Request06H(reg::kDacVoltMv, 5000);
  const double code = 32767.5 * (1 + 5.0 / 13.8);
  EXPECT_NEAR(Raw(sim, kCh1), code, 30);
  EXPECT_NEAR(Reading(sim, kCh1), 5.0, 0.01);

  // Points that say this code is 10 V: the raw code stays, the reading doubles.
  const auto p1 = FloatPoint(32767.5f, 0.0f);
  const auto p2 = FloatPoint(static_cast<float>(code), 10.0f);
  sim.host.Request10H(reg::kCalibBlock, 4, p1.data());
  sim.host.Request10H(reg::kCalibBlock + 4, 4, p2.data());
  EXPECT_NEAR(Raw(sim, kCh1), code, 30);
  EXPECT_NEAR(Reading(sim, kCh1), 10.0, 0.02);
  // Range 2 has its own points: the same signal there reads 5 V again.
  sim.host.Request06H(reg::kCh1Range, 1);
  EXPECT_NEAR(Raw(sim, kCh1), 32767.5 * (1 + 5.0 / 6.4), 30);
  EXPECT_NEAR(Reading(sim, kCh1), 5.0, 0.01);

  // The load voltage (12 V) through two points of its own.
  const auto l1 = FloatPoint(0.0f, 1.0f);
  const auto l2 = FloatPoint(65535.0f, 61.0f);  // y = 1 + 60 x / 65535: 12 V reads 25 V
  sim.host.Request10H(reg::kCalibBlock + 0x80, 4, l1.data());
  sim.host.Request10H(reg::kCalibBlock + 0x84, 4, l2.data());
  EXPECT_NEAR(Raw(sim, kLoadVolt), 12.0 / 30 * 65535, 30);
  EXPECT_NEAR(Reading(sim, kLoadVolt), 25.0, 0.05);

  // Back to the theoretical values.
  sim.host.Request06H(reg::kCalibSwitch, reg::kCalibSwitchInitialise);
  EXPECT_NEAR(Reading(sim, kLoadVolt), 12.0, 0.02);
}

TEST(SimCalibration, SettingCodesDriveTheOutputsAndSetPointsGoThroughThePoints) {
  SimBench sim;
  // TVCC code 127 is 1.26 V, code 36 is 4.44 V (the window's default points).
  sim.host.Request06H(reg::kTvccCode, 127);
  EXPECT_NEAR(Reading(sim, kTvcc), 1.26, 0.01);
  EXPECT_EQ(Raw(sim, 8), 127.0f);
  sim.host.Request06H(reg::kTvccCode, 36);
  EXPECT_NEAR(Reading(sim, kTvcc), 4.44, 0.01);
  // A set-point in mV again: 3.3 V.
  sim.host.Request06H(reg::kTvccMv, 3300);
  EXPECT_NEAR(Reading(sim, kTvcc), 3.3, 0.01);

  // DAC code 3071 of 0-4095 over -10..10 V on CH1, whatever the set-point said before.
  sim.host.Request06H(reg::kDacVoltMv, 1000);
  sim.host.Request06H(reg::kDacVoltCode, 3071);
  EXPECT_NEAR(Reading(sim, kCh1), -10.0 + 3071 * 20.0 / 4095, 0.01);
  EXPECT_EQ(Raw(sim, 7), 3071.0f);

  // A Dac10V calibration that says the DAC gives twice what the hardware gives: a set-point
  // of 2000 mV then takes the code of 1000 mV.
  const std::uint16_t dac[8] = {0,    static_cast<std::uint16_t>(-20000),
                                1365, static_cast<std::uint16_t>(-6667),
                                2730, 6667,
                                4095, 20000};
  sim.host.Request10H(reg::kCalibBlock + 0xC8, 8, dac);
  sim.host.Request06H(reg::kDacVoltMv, 2000);
  EXPECT_NEAR(Reading(sim, kCh1), 1.0, 0.01);
  // The DC current output through its code: 2730 of 21 mA full scale into the 100-ohm sense.
  sim.host.Request06H(reg::kDacCurrCode, 2730);
  EXPECT_NEAR(Reading(sim, kCh1), 2730 * 21e-3 / 4095 * 100, 0.01);
}

TEST(SimCalibration, StateTextKeepsTheBlockAndNetworkSettingsAndRefusesDamage) {
  SimBench sim;
  const auto point = FloatPoint(123.5f, -4.25f);
  sim.host.Request10H(reg::kCalibBlock + 0xE4, 4, point.data());
  const std::uint64_t revision = sim.instrument.PersistentRevision();
  EXPECT_GT(revision, 0u);
  sim.host.Request06H(reg::kDacVoltMv, 100);  // not kept: no new revision
  EXPECT_EQ(sim.instrument.PersistentRevision(), revision);

  const PersistentState saved = sim.instrument.Persistent();
  const std::string text = FormatState(saved);
  PersistentState parsed;
  std::string error;
  ASSERT_TRUE(ParseState(text, &parsed, &error)) << error;
  EXPECT_EQ(parsed.calib, saved.calib);
  EXPECT_EQ(parsed.network, saved.network);

  SimBench restarted;
  restarted.instrument.RestorePersistent(parsed);
  EXPECT_FLOAT_EQ(restarted.ReadFloat(reg::kCalibBlock + 0xE6), -4.25f);

  const std::string header = "norvane-sim state 1\n";
  const std::string broken[] = {
      "",
      "norvane-sim state 2\n" + text.substr(header.size()),
      header + "calib 0000\nnetwork 0 0 0 0 0 0 0 0 0 0\n",
      text + "extra\n",
      text.substr(0, text.size() - 6) + " 12345\n",  // a network word of five digits
      text.substr(0, text.rfind("network")),         // no network line
  };
  for (const std::string& bad : broken) {
    PersistentState untouched;
    untouched.network[0] = 7;
    EXPECT_FALSE(ParseState(bad, &untouched, &error)) << bad.substr(0, 40);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(untouched.network[0], 7);
  }
}

}  // namespace
}  // namespace norvane
