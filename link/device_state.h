// SPDX-License-Identifier: GPL-3.0-or-later
// The host's mirror of what the instrument reports. Written by the reply decoder on the UI
// thread, read there by the views.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/calib_params.h"
#include "core/device_record.h"
#include "core/register_map.h"

namespace velmax {

constexpr int kDeviceTableSize = 200;

struct DeviceState {
  DeviceState() : Ch1Wave(reg::kWaveBufferSamples, 0.0f), Ch2Wave(reg::kWaveBufferSamples, 0.0f) {}

  std::array<std::uint16_t, 4> DioWords{};  // registers 0x0008-0x000B
  std::array<float, 10> Readings{};         // singles of 0x000C-0x001F
  std::array<float, 9> RawReadings{};       // singles of 0x0040-0x0051
  std::vector<float> Ch1Wave;               // 262144 samples, allocated once
  std::vector<float> Ch2Wave;
  CalibParams Calib{};  // CalibParams
  std::array<DeviceRecord, kDeviceTableSize> DeviceTable{};
  int DeviceCount = 0;
};

}  // namespace velmax
