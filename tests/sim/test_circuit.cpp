// SPDX-License-Identifier: GPL-3.0-or-later
// The circuit under test between the DAC and CH2: a first-order low-pass or high-pass driven by
// the generator's sine, its gain and phase against CH1 at and around the corner, and the option
// that chooses it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/bode.h"
#include "sim/analog_model.h"
#include "sim/options.h"

namespace norvane {
namespace {

constexpr double kPi = 3.14159265358979323846;

// gain_db and phase_deg describe CH2 relative to CH1, while mean_ch2 is the constant term of the
// CH2 fit in volts.
struct Measured {
  double gain_db, phase_deg, mean_ch2;
};

// One capture of a 4 Vpp sine at `hz` through `dut`, measured as the analyzer measures it, CH2
// on a range for a peak of `ch2_peak` volts.
Measured Through(const CircuitUnderTest& dut, int hz, int offset_mv = 0, double ch2_peak = 3.0) {
  OutputState out;
  out.mode = DacMode::kGenerator;
  out.volt_points = DacVoltPoints(TheoreticalCalibration());
  out.wave_type = 1;
  // The sine swings 2000 mV either side of the offset, so an offset of 1000 gives levels of -1000
  // and 3000 mV.
  out.low_mv = static_cast<std::int16_t>(offset_mv - 2000);
  out.high_mv = static_cast<std::int16_t>(offset_mv + 2000);
  out.frequency_hz = hz;
  const velmax::bode::CapturePlan plan = velmax::bode::PlanCapture(hz);
  AcquisitionState acq;
  acq.rate_index = static_cast<std::uint16_t>(plan.rate_index);
  acq.depth_index = static_cast<std::uint16_t>(plan.depth_index);
  // CH1 stays on one range, while the CH2 range follows the expected peak so that a strongly
  // attenuated sine still fills enough of the scale to be fitted.
  acq.range = {1, static_cast<std::uint16_t>(velmax::bode::RangeForPeak(ch2_peak))};
  // A fixed seed gives every run the same noise, so the tolerances below cannot pass one time and
  // fail the next.
  SeededRandom noise(5);
  std::vector<float> ch1, ch2;
  CaptureWaves(out, acq, 0.123, &noise, &ch1, &ch2, dut);
  const double rate = SampleRate(acq.rate_index);
  const auto a = velmax::bode::FitTone(ch1.data(), plan.used, rate, hz);
  const auto b = velmax::bode::FitTone(ch2.data(), plan.used, rate, hz);
  // Both channels come from the same capture, so the drive level and the start phase cancel out.
  // Half the amplitude on CH2 reads as about -6.02 dB.
  return {20 * std::log10(b.amplitude / a.amplitude),
          velmax::bode::WrapDegrees(b.phase_deg - a.phase_deg), b.offset};
}

TEST(SimCircuit, FirstOrderGainAndPhaseAgainstTheDac) {
  const CircuitUnderTest low{CircuitUnderTest::Kind::kLowPass, 1000};
  const CircuitUnderTest high{CircuitUnderTest::Kind::kHighPass, 1000};
  struct Case {
    CircuitUnderTest dut;
    int hz;
  } cases[] = {{low, 100},  {low, 1000},  {low, 10000}, {low, 100000},
               {high, 100}, {high, 1000}, {high, 10000}};
  for (const Case& c : cases) {
    const double ratio = c.hz / c.dut.corner_hz;
    const bool high_pass = c.dut.kind == CircuitUnderTest::Kind::kHighPass;
    // At the corner the ratio is 1 and both kinds give 0.7071, or -3.01 dB. The low-pass at 100
    // kHz has a ratio of 100 and gives about -40 dB.
    const double gain =
        high_pass ? ratio / std::sqrt(1 + ratio * ratio) : 1 / std::sqrt(1 + ratio * ratio);
    // At the corner the low-pass lags by 45 degrees and the high-pass leads by 45.
    const double phase = (high_pass ? 90.0 : 0.0) - std::atan(ratio) * 180 / kPi;
    // A 4 Vpp sine has a 2 V peak, so 2.0 * gain is the peak expected on CH2: about 0.02 V for the
    // low-pass at 100 kHz.
    const Measured m = Through(c.dut, c.hz, 0, 2.0 * gain);
    EXPECT_NEAR(m.gain_db, 20 * std::log10(gain), 0.1) << c.hz << (high_pass ? " high" : " low");
    EXPECT_NEAR(m.phase_deg, phase, 1.0) << c.hz << (high_pass ? " high" : " low");
  }
}

// The sine rides on 1 V. The low-pass has unity gain at DC and the high-pass has none, so the CH2
// means are 1 V and 0 V.
TEST(SimCircuit, LowPassKeepsTheOffsetAndHighPassTakesItAway) {
  EXPECT_NEAR(Through({CircuitUnderTest::Kind::kLowPass, 1000}, 1000, 1000).mean_ch2, 1.0, 0.02);
  EXPECT_NEAR(Through({CircuitUnderTest::Kind::kHighPass, 1000}, 1000, 1000).mean_ch2, 0.0, 0.02);
}

TEST(SimCircuit, TheOptionNamesTheCircuitAndItsCorner) {
  struct Case {
    std::string value;
    bool ok;
    CircuitUnderTest::Kind kind;
    double corner;
  } cases[] = {{"rc-lowpass:1590", true, CircuitUnderTest::Kind::kLowPass, 1590},
               {"rc-highpass:2.5", true, CircuitUnderTest::Kind::kHighPass, 2.5},
               {"none", true, CircuitUnderTest::Kind::kNone, 1000},
               {"rc-lowpass", false, {}, 0},
               {"rc-lowpass:0", false, {}, 0},
               {"rc-bandpass:100", false, {}, 0}};
  for (const Case& c : cases) {
    // Options start fresh for each case, so no circuit carries over. That is why "none" can expect
    // a corner of 1000, which its text doesn't give.
    SimOptions options;
    std::string error;
    EXPECT_EQ(ParseOptions({"--dut", c.value}, &options, &error), c.ok) << c.value;
    // A rejected value must be quoted in the error text. The kind and corner in those rows are
    // fillers and are not compared.
    if (!c.ok) {
      EXPECT_NE(error.find(c.value), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(options.dut.kind, c.kind) << c.value;
    EXPECT_DOUBLE_EQ(options.dut.corner_hz, c.corner) << c.value;
  }
}

}  // namespace
}  // namespace norvane
