// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/analog_model.h"

#include <algorithm>
#include <cmath>

#include "link/modbus_frames.h"

namespace norvane {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSenseOhms = 100.0;
constexpr double kTestSignalHz = 1000.0;
constexpr double kTestSignalHigh = 2.0;

// Register offsets of the calibration groups inside the block.
constexpr int kCh1 = 0x00, kCh2 = 0x40, kLoadVolt = 0x80, kLoadCurr1 = 0x88, kLoadCurr2 = 0x98,
              kTvccVolt = 0xA8, kTvccCurr = 0xB0, kTvccSet = 0xC0, kDac10V = 0xC8, kDac20mA = 0xD0,
              kNtcRes = 0xD8;

void PutFloat(CalibBlock* block, int at, float value) {
  const std::uint32_t bits = velmax::FloatBits(value);
  (*block)[at] = static_cast<std::uint16_t>(bits >> 16);
  (*block)[at + 1] = static_cast<std::uint16_t>(bits);
}

float GetFloat(const CalibBlock& block, int at) {
  const std::uint32_t bits = (static_cast<std::uint32_t>(block[at]) << 16) | block[at + 1];
  std::uint8_t bytes[4];
  velmax::WriteU32BE(bits, bytes);
  return velmax::ReadFloatBE(bytes);
}

// Points spread evenly over the 16-bit ADC codes, from low to high.
void PutLinear(CalibBlock* block, int at, int points, float low, float high) {
  for (int k = 0; k < points; ++k) {
    const float share = static_cast<float>(k) / static_cast<float>(points - 1);
    PutFloat(block, at + 4 * k, 65535.0f * share);
    PutFloat(block, at + 4 * k + 2, low + (high - low) * share);
  }
}

// The ADC code that the calibration points give for an engineering value: the segment that
// holds the value, or the nearest one outside.
double RawFrom(const CalibBlock& block, int at, int points, double value) {
  int segment = 0;
  for (int k = 0; k + 1 < points; ++k) {
    segment = k;
    const double y_next = GetFloat(block, at + 4 * (k + 1) + 2);
    if (value <= y_next) break;
  }
  const double x1 = GetFloat(block, at + 4 * segment), y1 = GetFloat(block, at + 4 * segment + 2);
  const double x2 = GetFloat(block, at + 4 * segment + 4),
               y2 = GetFloat(block, at + 4 * segment + 6);
  if (!(std::fabs(y2 - y1) > 1e-12)) return x1;
  return x1 + (value - y1) * (x2 - x1) / (y2 - y1);
}

double RawFromIntegers(const CalibBlock& block, int at, double value) {
  const double x1 = static_cast<std::int16_t>(block[at]);
  const double y1 = static_cast<std::int16_t>(block[at + 1]);
  const double x2 = static_cast<std::int16_t>(block[at + 6]);
  const double y2 = static_cast<std::int16_t>(block[at + 7]);
  if (y2 == y1) return x1;
  return x1 + (value - y1) * (x2 - x1) / (y2 - y1);
}

double Phase(double t, double hz) {
  const double cycles = t * hz;
  return cycles - std::floor(cycles);
}

// The DAC output in volts at time t.
double DacVolts(const OutputState& out, double t) {
  switch (out.mode) {
    case DacMode::kDcVoltage:
      return out.dc_mv / 1000.0;
    case DacMode::kDcCurrent:
      return out.dc_ua * 1e-6 * kSenseOhms;
    case DacMode::kGenerator:
      break;
  }
  const double low = out.low_mv / 1000.0, high = out.high_mv / 1000.0;
  const double phase = out.frequency_hz > 0 ? Phase(t, out.frequency_hz) : 0.0;
  switch (out.wave_type) {
    case 1:
      return (low + high) / 2 + (high - low) / 2 * std::sin(2 * kPi * phase);
    case 2:
      return phase < std::clamp(out.duty, std::int16_t{0}, std::int16_t{100}) / 100.0 ? high : low;
    case 3:
      return phase < 0.5 ? low + (high - low) * 2 * phase : high - (high - low) * (2 * phase - 1);
    default:
      return 0.0;
  }
}

double DacMeanVolts(const OutputState& out) {
  if (out.mode != DacMode::kGenerator) return DacVolts(out, 0);
  const double low = out.low_mv / 1000.0, high = out.high_mv / 1000.0;
  switch (out.wave_type) {
    case 1:
    case 3:
      return (low + high) / 2;
    case 2: {
      const double duty = std::clamp(out.duty, std::int16_t{0}, std::int16_t{100}) / 100.0;
      return out.frequency_hz > 0 ? low + (high - low) * duty : high;
    }
    default:
      return 0.0;
  }
}

double TestSignalVolts(double t) { return Phase(t, kTestSignalHz) < 0.5 ? kTestSignalHigh : 0.0; }

double ChannelVolts(int channel, const OutputState& out, const AcquisitionState& acq, double t) {
  double v = channel == 0 ? DacVolts(out, t) : TestSignalVolts(t);
  if (acq.coupling[channel] == 0) v -= channel == 0 ? DacMeanVolts(out) : kTestSignalHigh / 2;
  return v;
}

double ChannelPeriod(int channel, const OutputState& out) {
  if (channel == 1) return 1.0 / kTestSignalHz;
  if (out.mode == DacMode::kGenerator && out.wave_type != 0 && out.frequency_hz > 0) {
    return 1.0 / out.frequency_hz;
  }
  return 0.0;
}

// The moment within one period after now_s at which the trigger channel passes the level
// in the chosen direction; now_s itself (free running) when it never does.
double TriggerTime(const OutputState& out, const AcquisitionState& acq, double now_s) {
  const int channel = acq.trigger_channel == 1 ? 1 : 0;
  const double period = ChannelPeriod(channel, out);
  if (period <= 0) return now_s;
  const double full = FullScaleVolts(acq.range[channel]);
  const double level = (acq.trigger_level / 65535.0 * 2.0 - 1.0) * full;
  constexpr int kSteps = 4096;
  double before = ChannelVolts(channel, out, acq, now_s);
  for (int step = 1; step <= kSteps; ++step) {
    const double t = now_s + period * step / kSteps;
    const double v = ChannelVolts(channel, out, acq, t);
    const bool rising = before < level && v >= level;
    const bool falling = before > level && v <= level;
    if (acq.trigger_edge == 1 ? rising : falling) return t;
    before = v;
  }
  return now_s;
}

float Noisy(double v, double amplitude, SeededRandom* noise) {
  return static_cast<float>(v + (noise->Unit() - 0.5) * 2 * amplitude);
}

}  // namespace

double FullScaleVolts(std::uint16_t range) {
  static constexpr double kFull[8] = {13.8, 6.4, 3.2, 1.6, 0.8, 0.4, 0.2, 0.1};
  return kFull[std::min<std::uint16_t>(range, 7)];
}

double SampleRate(std::uint16_t rate_index) {
  static constexpr double kRates[17] = {100,   200,   500,   1000,   2000,   5000,
                                        10000, 20000, 50000, 100000, 200000, 500000,
                                        1e6,   2e6,   5e6,   10e6,   20e6};
  return kRates[std::min<std::uint16_t>(rate_index, 16)];
}

std::uint32_t CaptureSamples(std::uint16_t depth_index) {
  return std::min<std::uint32_t>(1024u << std::min<std::uint16_t>(depth_index, 9),
                                 kMaxCaptureSamples);
}

CalibBlock TheoreticalCalibration() {
  CalibBlock block{};
  for (int range = 0; range < 8; ++range) {
    const float full = static_cast<float>(FullScaleVolts(range));
    PutLinear(&block, kCh1 + 8 * range, 2, -full, full);
    PutLinear(&block, kCh2 + 8 * range, 2, -full, full);
  }
  PutLinear(&block, kLoadVolt, 2, 0.0f, 30.0f);
  PutLinear(&block, kLoadCurr1, 4, 0.0f, 120.0f);
  PutLinear(&block, kLoadCurr2, 4, 0.0f, 1200.0f);
  PutLinear(&block, kTvccVolt, 2, 0.0f, 6.6f);
  PutLinear(&block, kTvccCurr, 4, 0.0f, 300.0f);
  PutFloat(&block, kTvccSet, 0.0f);
  PutFloat(&block, kTvccSet + 2, 1.0f);
  PutFloat(&block, kTvccSet + 4, 127.0f);
  PutFloat(&block, kTvccSet + 6, 5.5f);
  const std::int16_t volt[8] = {0, -10000, 1365, -3333, 2730, 3333, 4095, 10000};
  const std::int16_t curr[8] = {0, 0, 1365, 7000, 2730, 14000, 4095, 21000};
  for (int i = 0; i < 8; ++i) {
    block[kDac10V + i] = static_cast<std::uint16_t>(volt[i]);
    block[kDac20mA + i] = static_cast<std::uint16_t>(curr[i]);
  }
  PutLinear(&block, kNtcRes, 4, 0.0f, 100.0f);
  return block;
}

Readings MeasureReadings(const OutputState& out, const AcquisitionState& acq,
                         const CalibBlock& calib, double now_s, SeededRandom* noise) {
  Readings r;
  const double ch1 = DacMeanVolts(out);
  const double ch2 = kTestSignalHigh / 2;
  const double load_volt = 12.0;
  const double load_ma = out.mode == DacMode::kDcCurrent ? out.dc_ua / 1000.0 : 0.0;
  const double tvcc = out.tvcc_mv / 1000.0;
  const double tvcc_ma = tvcc / 0.33;
  // An NTC of 10 kohm at 25 degrees (B = 3950) at a room temperature drifting by half a degree.
  const double celsius = 25.0 + 0.5 * std::sin(2 * kPi * now_s / 60.0);
  const double kelvin = celsius + 273.15;
  const double ntc_kohm = 10.0 * std::exp(3950.0 * (1.0 / kelvin - 1.0 / 298.15));
  r.values = {Noisy(ch1, 0.002, noise),      Noisy(ch2, 0.002, noise),
              Noisy(load_volt, 0.01, noise), Noisy(load_ma, 0.01, noise),
              Noisy(tvcc, 0.002, noise),     Noisy(tvcc_ma, 0.01, noise),
              Noisy(ntc_kohm, 0.002, noise), Noisy(celsius, 0.01, noise),
              Noisy(32.0, 0.05, noise),      Noisy(5.0, 0.005, noise)};
  const int curr_group = acq.current_range == 0 ? kLoadCurr1 : kLoadCurr2;
  const double raw[9] = {RawFrom(calib, kCh1 + 8 * std::min<int>(acq.range[0], 7), 2, r.values[0]),
                         RawFrom(calib, kCh2 + 8 * std::min<int>(acq.range[1], 7), 2, r.values[1]),
                         RawFrom(calib, kLoadVolt, 2, r.values[2]),
                         RawFrom(calib, curr_group, 4, r.values[3]),
                         RawFrom(calib, kTvccVolt, 2, r.values[4]),
                         RawFrom(calib, kTvccCurr, 4, r.values[5]),
                         RawFrom(calib, kNtcRes, 4, r.values[6]),
                         RawFromIntegers(calib, kDac10V, out.dc_mv),
                         RawFrom(calib, kTvccSet, 2, tvcc)};
  for (int i = 0; i < 9; ++i) r.raw[i] = static_cast<float>(std::round(raw[i]));
  return r;
}

void CaptureWaves(const OutputState& out, const AcquisitionState& acq, double now_s,
                  SeededRandom* noise, std::vector<float>* ch1, std::vector<float>* ch2) {
  const std::uint32_t samples = CaptureSamples(acq.depth_index);
  const double rate = SampleRate(acq.rate_index);
  const double trigger_at = TriggerTime(out, acq, now_s);
  const double trigger_index = samples * std::min<std::uint16_t>(acq.trigger_position, 100) / 100.0;
  const bool current_mode = acq.measuring_mode == kHighSideCurrentMode;
  std::vector<float>* waves[2] = {ch1, ch2};
  for (int channel = 0; channel < 2; ++channel) {
    std::vector<float>& wave = *waves[channel];
    wave.assign(kMaxCaptureSamples, 0.0f);
    if ((acq.channel_enables & (1u << channel)) == 0) continue;
    const bool milliamps = channel == 0 && current_mode;
    const double full =
        milliamps ? (acq.current_range == 0 ? 120.0 : 1200.0) : FullScaleVolts(acq.range[channel]);
    for (std::uint32_t k = 0; k < samples; ++k) {
      const double t = trigger_at + (k - trigger_index) / rate;
      const double v =
          milliamps ? DacVolts(out, t) / kSenseOhms * 1000.0 : ChannelVolts(channel, out, acq, t);
      wave[k] = static_cast<float>(std::clamp<double>(Noisy(v, full * 0.003, noise), -full, full));
    }
  }
}

}  // namespace norvane
