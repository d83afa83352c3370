// SPDX-License-Identifier: GPL-3.0-or-later
// The identity block an instrument answers a network search with.
#pragma once

#include <array>
#include <cstdint>

namespace velmax {

// One instrument found by the network search: its identity block, 16-bit fields in host order.
struct DeviceRecord {
  std::array<std::uint8_t, 12> CpuID{};
  std::uint16_t HardVer = 0;
  std::uint16_t SoftVer = 0;
  std::array<std::uint8_t, 6> Mac{};
  std::array<std::uint8_t, 4> LocalIP{};
  std::array<std::uint8_t, 4> NetMask{};
  std::array<std::uint8_t, 4> GateWay{};
  std::uint16_t LocalPort = 0;
  std::array<std::uint8_t, 4> SysIP{};
  std::uint16_t SysPort = 0;
};

}  // namespace velmax
