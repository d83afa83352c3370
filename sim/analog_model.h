// SPDX-License-Identifier: GPL-3.0-or-later
// What the instrument's inputs see and its outputs drive. The front end turns each input
// signal into a raw ADC code, and the live readings are the calibration points applied to
// those codes; the DAC and TVCC setting codes drive the outputs, and a set-point in mV or uA
// becomes a code through the output's calibration points. CH1 is wired to the DAC output
// (waveform generator, DC voltage or DC current into a 100-ohm sense), CH2 to a fixed 1 kHz
// square test signal of 0 to 2 V with 5 us edges, or, with a circuit under test, to the output
// of that circuit driven by the DAC. The captures show the signals themselves.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/fault_plan.h"

namespace norvane {

constexpr std::uint16_t kCalibRegisters = 232;
// The ramp of each edge of CH2's test square, 0 % to 100 %.
constexpr double kTestSignalEdgeSeconds = 5e-6;
constexpr std::uint32_t kMaxCaptureSamples = 131072;  // 512 blocks of 256 at 0x2000 / 0x4000

enum class DacMode { kDcVoltage, kGenerator, kDcCurrent };

// A calibration point of an output: setting code x, measured output y.
struct OutputPoint {
  double code = 0;
  double value = 0;
};

struct OutputState {
  DacMode mode = DacMode::kDcVoltage;
  double dac_code = 2047.5;                  // DC voltage or current: the code that drives the DAC
  double tvcc_code = 80.0;                   // the TVCC setting code
  std::array<OutputPoint, 4> volt_points{};  // Dac10V: code -> mV, for the generator's levels
  std::uint16_t wave_type = 0;               // 0 none, 1 sine, 2 square, 3 triangle
  std::int16_t low_mv = 0;
  std::int16_t high_mv = 0;
  std::int32_t frequency_hz = 0;
  std::int16_t duty = 50;
};

struct AcquisitionState {
  std::array<std::uint16_t, 2> coupling{1, 1};  // 0 AC, 1 DC
  std::array<std::uint16_t, 2> range{0, 0};     // 0-7
  std::uint16_t rate_index = 12;
  std::uint16_t depth_index = 0;
  std::uint16_t trigger_level = 32767;
  std::uint16_t trigger_position = 50;
  std::uint16_t trigger_mode = 0;
  std::uint16_t trigger_channel = 0;
  std::uint16_t trigger_edge = 0;  // 0 falling, 1 rising
  std::uint16_t current_range = 0;
  std::uint16_t measuring_mode = 0;   // 0x01FF: 0 oscilloscope, 1 high-side current, 2 low speed
  std::uint16_t channel_enables = 3;  // 0x020D: bit 0 CH1, bit 1 CH2
};

constexpr std::uint16_t kTriggerSingle = 2;  // trigger mode "single": one capture per start
constexpr std::uint16_t kHighSideCurrentMode = 1;

// A circuit between the DAC output (CH1) and CH2: a first-order RC low-pass or high-pass of
// the given corner, or none (CH2 then sees the test signal).
struct CircuitUnderTest {
  enum class Kind { kNone, kLowPass, kHighPass };
  Kind kind = Kind::kNone;
  double corner_hz = 1000.0;
};

using CalibBlock = std::array<std::uint16_t, kCalibRegisters>;

// The theoretical calibration points that 0xBFFF = 0x5AA5 fills in: the lines of the front
// end below, so that with them every reading equals its signal.
CalibBlock TheoreticalCalibration();

// The hardware's own transfers of the output codes (codes beyond the DAC's 0-4095 and the
// TVCC regulator's 0-127 are held at the end of the scale).
double DacMillivolts(double code);
double DacMicroamps(double code);
double TvccVolts(double code);

// The codes the instrument sets for a requested output, by its calibration points.
double DacVoltCode(const CalibBlock& calib, double millivolts);
double DacCurrCode(const CalibBlock& calib, double microamps);
double TvccCode(const CalibBlock& calib, double volts);
std::array<OutputPoint, 4> DacVoltPoints(const CalibBlock& calib);

double FullScaleVolts(std::uint16_t range);
double SampleRate(std::uint16_t rate_index);
std::uint32_t CaptureSamples(std::uint16_t depth_index);

struct Readings {
  std::array<float, 10> values{};  // registers 0x000C-0x001F
  std::array<float, 9> raw{};      // registers 0x0040-0x0051
};

Readings MeasureReadings(const OutputState& out, const AcquisitionState& acq,
                         const CalibBlock& calib, double now_s, SeededRandom* noise);

// Fills both channels with CaptureSamples(depth) samples taken at the selected rate. A
// disabled channel delivers zeros; in the high-side current mode CH1 carries the current
// through the 100-ohm sense in milliamperes, clipped to the current range (120 or 1200 mA).
// With a circuit under test CH2 carries its output, settled, and a trigger on CH2 follows
// the trigger of CH1 (the circuit's input).
void CaptureWaves(const OutputState& out, const AcquisitionState& acq, double now_s,
                  SeededRandom* noise, std::vector<float>* ch1, std::vector<float>* ch2,
                  const CircuitUnderTest& dut = {});

}  // namespace norvane
