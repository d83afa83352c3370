// SPDX-License-Identifier: GPL-3.0-or-later
// The host's mirror of what the instrument reports. There are two of them, one per thread:
// - the engine's DeviceState (LinkParts::state), written by the reply parser on the engine
//   thread as each reply is decoded; the command engine swaps its wave buffers into the
//   Capture it hands to the display. Nothing on the UI thread reads it.
// - the window's DeviceStatus (TFormTcp::ShownState), which is all of it but the wave
//   buffers. TFormTcp writes it on the UI thread from the copies that ReplyView queues there,
//   and the views read it: the D-line indicators, the readouts and their log, the search list,
//   the calibration window.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/calib_params.h"
#include "core/device_record.h"
#include "core/register_map.h"

namespace velmax {

constexpr int kDeviceTableSize = 200;

// What the window shows of the instrument: DeviceState without its wave buffers.
struct DeviceStatus {
  std::array<std::uint16_t, 4> DioWords{};  // registers 0x0008-0x000B
  std::array<float, 10> Readings{};         // singles of 0x000C-0x001F
  std::array<float, 9> RawReadings{};       // singles of 0x0040-0x0051
  CalibParams Calib{};
  std::array<DeviceRecord, kDeviceTableSize> DeviceTable{};
  int DeviceCount = 0;
};

struct DeviceState : DeviceStatus {
  DeviceState() : Ch1Wave(reg::kWaveBufferSamples, 0.0f), Ch2Wave(reg::kWaveBufferSamples, 0.0f) {}

  std::vector<float> Ch1Wave;  // 262144 samples, allocated once, being filled
  std::vector<float> Ch2Wave;
};

}  // namespace velmax
