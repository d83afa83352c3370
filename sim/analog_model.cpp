// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/analog_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/wire_format.h"

namespace norvane {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSenseOhms = 100.0;
constexpr double kTestSignalHz = 1000.0;
constexpr double kTestSignalHigh = 2.0;

// Full scales of the front end's inputs (their ADC codes span 0-65535) and the outputs' scales.
constexpr double kLoadVoltFull = 30.0;    // V
constexpr double kLoadCurr1Full = 120.0;  // mA
constexpr double kLoadCurr2Full = 1200.0;
constexpr double kTvccVoltFull = 6.6;    // V
constexpr double kTvccCurrFull = 300.0;  // mA
constexpr double kNtcFull = 100.0;       // kohm
constexpr double kDacTopCode = 4095.0;
constexpr double kTvccTopCode = 127.0;
// The TVCC regulator: a higher code gives a lower voltage (the calibration window's defaults).
constexpr double kTvccLowCode = 127.0, kTvccLowVolts = 1.26;
constexpr double kTvccHighCode = 36.0, kTvccHighVolts = 4.44;

// Register offsets of the calibration groups inside the block.
constexpr int kCh1 = 0x00, kCh2 = 0x40, kLoadVolt = 0x80, kLoadCurr1 = 0x88, kLoadCurr2 = 0x98,
              kTvccVolt = 0xA8, kTvccCurr = 0xB0, kTvccSet = 0xC0, kDac10V = 0xC8, kDac20mA = 0xD0,
              kNtcRes = 0xD8;

void PutFloat(CalibBlock* block, int at, float value) {
  const std::uint32_t bits = FloatWord(value);
  (*block)[at] = static_cast<std::uint16_t>(bits >> 16);
  (*block)[at + 1] = static_cast<std::uint16_t>(bits);
}

float GetFloat(const CalibBlock& block, int at) {
  const std::uint32_t bits = (static_cast<std::uint32_t>(block[at]) << 16) | block[at + 1];
  std::uint8_t bytes[4];
  PutBe32(bits, bytes);
  return FloatAt(bytes);
}

// Points spread evenly over the 16-bit ADC codes, from low to high.
void PutLinear(CalibBlock* block, int at, int points, float low, float high) {
  for (int k = 0; k < points; ++k) {
    const float share = static_cast<float>(k) / static_cast<float>(points - 1);
    PutFloat(block, at + 4 * k, 65535.0f * share);
    PutFloat(block, at + 4 * k + 2, low + (high - low) * share);
  }
}

struct Point {
  double x, y;
};

// Piecewise linear through the points in the order of x; outside them the end segments go
// on. Points of one x give the first one's y.
double Interpolate(std::array<Point, 4> p, int n, double x) {
  // Insertion by x, bounded by the index: whatever the host wrote (NaN too) cannot upset it.
  for (int i = 1; i < n; ++i) {
    for (int j = i; j > 0 && p[j].x < p[j - 1].x; --j) std::swap(p[j], p[j - 1]);
  }
  if (n == 1) return p[0].y;
  int k = 0;
  while (k + 2 < n && x > p[k + 1].x) ++k;
  const double dx = p[k + 1].x - p[k].x;
  if (!(std::fabs(dx) > 1e-12)) return p[k].y;
  return p[k].y + (x - p[k].x) * (p[k + 1].y - p[k].y) / dx;
}

std::array<Point, 4> FloatPoints(const CalibBlock& block, int at, int points, bool inverse) {
  std::array<Point, 4> p{};
  for (int k = 0; k < points; ++k) {
    const double x = GetFloat(block, at + 4 * k), y = GetFloat(block, at + 4 * k + 2);
    p[k] = inverse ? Point{y, x} : Point{x, y};
  }
  return p;
}

std::array<Point, 4> IntPoints(const CalibBlock& block, int at, bool inverse) {
  std::array<Point, 4> p{};
  for (int k = 0; k < 4; ++k) {
    const double x = static_cast<std::int16_t>(block[at + 2 * k]);
    const double y = static_cast<std::int16_t>(block[at + 2 * k + 1]);
    p[k] = inverse ? Point{y, x} : Point{x, y};
  }
  return p;
}

// The engineering value that the calibration points give for a raw ADC code.
double Calibrated(const CalibBlock& block, int at, int points, double raw) {
  return Interpolate(FloatPoints(block, at, points, false), points, raw);
}

// The front end: a signal between low and high spans the 16-bit ADC codes; beyond them the
// converter saturates.
double AdcCode(double value, double low, double high) {
  return std::clamp((value - low) / (high - low) * 65535.0, 0.0, 65535.0);
}

double Phase(double t, double hz) {
  const double cycles = t * hz;
  return cycles - std::floor(cycles);
}

// A generator level in volts as the DAC puts it out: the code its calibration gives, through
// the hardware.
double GeneratorVolts(const OutputState& out, double volts) {
  std::array<Point, 4> p{};
  for (int k = 0; k < 4; ++k) p[k] = {out.volt_points[k].value, out.volt_points[k].code};
  return DacMillivolts(Interpolate(p, 4, volts * 1000.0)) / 1000.0;
}

// The DAC output in volts at time t.
double DacVolts(const OutputState& out, double t) {
  switch (out.mode) {
    case DacMode::kDcVoltage:
      return DacMillivolts(out.dac_code) / 1000.0;
    case DacMode::kDcCurrent:
      return DacMicroamps(out.dac_code) * 1e-6 * kSenseOhms;
    case DacMode::kGenerator:
      break;
  }
  const double low = out.low_mv / 1000.0, high = out.high_mv / 1000.0;
  const double phase = out.frequency_hz > 0 ? Phase(t, out.frequency_hz) : 0.0;
  switch (out.wave_type) {
    case 1:
      return GeneratorVolts(out, (low + high) / 2 + (high - low) / 2 * std::sin(2 * kPi * phase));
    case 2:
      return GeneratorVolts(
          out,
          phase < std::clamp(out.duty, std::int16_t{0}, std::int16_t{100}) / 100.0 ? high : low);
    case 3:
      return GeneratorVolts(out, phase < 0.5 ? low + (high - low) * 2 * phase
                                             : high - (high - low) * (2 * phase - 1));
    default:
      return GeneratorVolts(out, 0.0);
  }
}

double DacMeanVolts(const OutputState& out) {
  if (out.mode != DacMode::kGenerator) return DacVolts(out, 0);
  const double low = GeneratorVolts(out, out.low_mv / 1000.0);
  const double high = GeneratorVolts(out, out.high_mv / 1000.0);
  switch (out.wave_type) {
    case 1:
    case 3:
      return (low + high) / 2;
    case 2: {
      const double duty = std::clamp(out.duty, std::int16_t{0}, std::int16_t{100}) / 100.0;
      return out.frequency_hz > 0 ? low + (high - low) * duty : high;
    }
    default:
      return GeneratorVolts(out, 0.0);
  }
}

// The test square rises at the start of each period and falls at its middle; each edge is a
// straight ramp of kTestSignalEdgeSeconds centred on that moment, so that rise and fall times
// have a value to measure against (10 % to 90 % take 0.8 of the ramp).
double TestSignalVolts(double t) {
  const double period = 1.0 / kTestSignalHz;
  const double into = Phase(t, kTestSignalHz) * period;
  const double half_edge = kTestSignalEdgeSeconds / 2;
  double share;
  if (into < half_edge) {
    share = 0.5 + into / kTestSignalEdgeSeconds;
  } else if (into < period / 2 - half_edge) {
    share = 1.0;
  } else if (into < period / 2 + half_edge) {
    share = 0.5 - (into - period / 2) / kTestSignalEdgeSeconds;
  } else if (into < period - half_edge) {
    share = 0.0;
  } else {
    share = 0.5 + (into - period) / kTestSignalEdgeSeconds;
  }
  return share * kTestSignalHigh;
}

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

// The circuit's output at `samples` moments from `first_t`, 1 / rate apart. The DAC's waveform
// goes through the first-order filter step by step, exactly for an input that is linear within
// a step (steps well under a period and a time constant), starting at rest on the DAC's mean
// ten time constants before the first sample, so that what is captured has settled.
std::vector<double> CircuitWave(const OutputState& out, const CircuitUnderTest& dut, double first_t,
                                double rate, std::uint32_t samples) {
  const double tau = 1.0 / (2 * kPi * std::max(dut.corner_hz, 1e-3));
  const double sample_step = 1.0 / rate;
  double step = std::min(sample_step, tau / 8);
  const bool tone = out.mode == DacMode::kGenerator && out.frequency_hz > 0;
  if (tone) step = std::min(step, 1.0 / out.frequency_hz / 64);
  const int per_sample = std::max(1, static_cast<int>(std::ceil(sample_step / step)));
  step = sample_step / per_sample;
  const double decay = std::exp(-step / tau);
  double t = first_t - std::ceil(10 * tau / step) * step;
  double x = DacVolts(out, t);
  double y = DacMeanVolts(out);
  // y' = (x - y) / tau with x rising by `slope` over the step.
  const auto advance = [&] {
    const double next_x = DacVolts(out, t + step);
    const double slope = (next_x - x) / step;
    y = next_x - slope * tau + (y - x + slope * tau) * decay;
    x = next_x;
    t += step;
  };
  while (t < first_t - step / 2) advance();
  std::vector<double> wave(samples);
  const bool high_pass = dut.kind == CircuitUnderTest::Kind::kHighPass;
  for (std::uint32_t k = 0; k < samples; ++k) {
    wave[k] = high_pass ? x - y : y;
    for (int i = 0; i < per_sample; ++i) advance();
  }
  return wave;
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
  PutLinear(&block, kLoadVolt, 2, 0.0f, static_cast<float>(kLoadVoltFull));
  PutLinear(&block, kLoadCurr1, 4, 0.0f, static_cast<float>(kLoadCurr1Full));
  PutLinear(&block, kLoadCurr2, 4, 0.0f, static_cast<float>(kLoadCurr2Full));
  PutLinear(&block, kTvccVolt, 2, 0.0f, static_cast<float>(kTvccVoltFull));
  PutLinear(&block, kTvccCurr, 4, 0.0f, static_cast<float>(kTvccCurrFull));
  PutFloat(&block, kTvccSet, static_cast<float>(kTvccLowCode));
  PutFloat(&block, kTvccSet + 2, static_cast<float>(kTvccLowVolts));
  PutFloat(&block, kTvccSet + 4, static_cast<float>(kTvccHighCode));
  PutFloat(&block, kTvccSet + 6, static_cast<float>(kTvccHighVolts));
  const std::int16_t volt[8] = {0, -10000, 1365, -3333, 2730, 3333, 4095, 10000};
  const std::int16_t curr[8] = {0, 0, 1365, 7000, 2730, 14000, 4095, 21000};
  for (int i = 0; i < 8; ++i) {
    block[kDac10V + i] = static_cast<std::uint16_t>(volt[i]);
    block[kDac20mA + i] = static_cast<std::uint16_t>(curr[i]);
  }
  PutLinear(&block, kNtcRes, 4, 0.0f, static_cast<float>(kNtcFull));
  return block;
}

double DacMillivolts(double code) {
  return -10000.0 + std::clamp(code, 0.0, kDacTopCode) * 20000.0 / kDacTopCode;
}

double DacMicroamps(double code) {
  return std::clamp(code, 0.0, kDacTopCode) * 21000.0 / kDacTopCode;
}

double TvccVolts(double code) {
  const double slope = (kTvccLowVolts - kTvccHighVolts) / (kTvccLowCode - kTvccHighCode);
  return kTvccHighVolts + (std::clamp(code, 0.0, kTvccTopCode) - kTvccHighCode) * slope;
}

double DacVoltCode(const CalibBlock& calib, double millivolts) {
  return Interpolate(IntPoints(calib, kDac10V, true), 4, millivolts);
}

double DacCurrCode(const CalibBlock& calib, double microamps) {
  return Interpolate(IntPoints(calib, kDac20mA, true), 4, microamps);
}

double TvccCode(const CalibBlock& calib, double volts) {
  return Interpolate(FloatPoints(calib, kTvccSet, 2, true), 2, volts);
}

std::array<OutputPoint, 4> DacVoltPoints(const CalibBlock& calib) {
  std::array<OutputPoint, 4> points{};
  const std::array<Point, 4> p = IntPoints(calib, kDac10V, false);
  for (int k = 0; k < 4; ++k) points[k] = {p[k].x, p[k].y};
  return points;
}

Readings MeasureReadings(const OutputState& out, const AcquisitionState& acq,
                         const CalibBlock& calib, double now_s, SeededRandom* noise) {
  // The signals at the inputs.
  const double ch1 = DacMeanVolts(out);
  const double ch2 = kTestSignalHigh / 2;
  const double load_volt = 12.0;
  const double load_ma =
      out.mode == DacMode::kDcCurrent ? DacMicroamps(out.dac_code) / 1000.0 : 0.0;
  const double tvcc = TvccVolts(out.tvcc_code);
  const double tvcc_ma = tvcc / 0.33;
  // An NTC of 10 kohm at 25 degrees (B = 3950) at a room temperature drifting by half a degree.
  const double celsius = 25.0 + 0.5 * std::sin(2 * kPi * now_s / 60.0);
  const double kelvin = celsius + 273.15;
  const double ntc_kohm = 10.0 * std::exp(3950.0 * (1.0 / kelvin - 1.0 / 298.15));

  // Their ADC codes, with the noise of the front end.
  const double full1 = FullScaleVolts(acq.range[0]), full2 = FullScaleVolts(acq.range[1]);
  const bool low_current = acq.current_range == 0;
  const double raw[7] = {
      AdcCode(Noisy(ch1, 0.002, noise), -full1, full1),
      AdcCode(Noisy(ch2, 0.002, noise), -full2, full2),
      AdcCode(Noisy(load_volt, 0.01, noise), 0.0, kLoadVoltFull),
      AdcCode(Noisy(load_ma, 0.01, noise), 0.0, low_current ? kLoadCurr1Full : kLoadCurr2Full),
      AdcCode(Noisy(tvcc, 0.002, noise), 0.0, kTvccVoltFull),
      AdcCode(Noisy(tvcc_ma, 0.01, noise), 0.0, kTvccCurrFull),
      AdcCode(Noisy(ntc_kohm, 0.002, noise), 0.0, kNtcFull)};

  // The readings are what the calibration points make of the codes.
  Readings r;
  const int ch1_group = kCh1 + 8 * std::min<int>(acq.range[0], 7);
  const int ch2_group = kCh2 + 8 * std::min<int>(acq.range[1], 7);
  const int curr_group = low_current ? kLoadCurr1 : kLoadCurr2;
  r.values = {static_cast<float>(Calibrated(calib, ch1_group, 2, raw[0])),
              static_cast<float>(Calibrated(calib, ch2_group, 2, raw[1])),
              static_cast<float>(Calibrated(calib, kLoadVolt, 2, raw[2])),
              static_cast<float>(Calibrated(calib, curr_group, 4, raw[3])),
              static_cast<float>(Calibrated(calib, kTvccVolt, 2, raw[4])),
              static_cast<float>(Calibrated(calib, kTvccCurr, 4, raw[5])),
              static_cast<float>(Calibrated(calib, kNtcRes, 4, raw[6])),
              Noisy(celsius, 0.01, noise),
              Noisy(32.0, 0.05, noise),
              Noisy(5.0, 0.005, noise)};
  for (int i = 0; i < 7; ++i) r.raw[i] = static_cast<float>(raw[i]);
  r.raw[7] = static_cast<float>(out.dac_code);
  r.raw[8] = static_cast<float>(out.tvcc_code);
  return r;
}

void CaptureWaves(const OutputState& out, const AcquisitionState& acq, double now_s,
                  SeededRandom* noise, std::vector<float>* ch1, std::vector<float>* ch2,
                  const CircuitUnderTest& dut) {
  const std::uint32_t samples = CaptureSamples(acq.depth_index);
  const double rate = SampleRate(acq.rate_index);
  const bool circuit = dut.kind != CircuitUnderTest::Kind::kNone;
  AcquisitionState trigger_acq = acq;
  if (circuit) trigger_acq.trigger_channel = 0;
  const double trigger_at = TriggerTime(out, trigger_acq, now_s);
  const double trigger_index = samples * std::min<std::uint16_t>(acq.trigger_position, 100) / 100.0;
  const bool current_mode = acq.measuring_mode == kHighSideCurrentMode;
  const double first_t = trigger_at - trigger_index / rate;
  std::vector<double> circuit_wave;
  if (circuit && (acq.channel_enables & 2u) != 0) {
    circuit_wave = CircuitWave(out, dut, first_t, rate, samples);
    // AC coupling takes away the mean: the DAC's through a low-pass, none after a high-pass.
    if (acq.coupling[1] == 0 && dut.kind == CircuitUnderTest::Kind::kLowPass) {
      const double mean = DacMeanVolts(out);
      for (double& v : circuit_wave) v -= mean;
    }
  }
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
      const double v = milliamps                 ? DacVolts(out, t) / kSenseOhms * 1000.0
                       : channel == 1 && circuit ? circuit_wave[k]
                                                 : ChannelVolts(channel, out, acq, t);
      wave[k] = static_cast<float>(std::clamp<double>(Noisy(v, full * 0.003, noise), -full, full));
    }
  }
}

}  // namespace norvane
