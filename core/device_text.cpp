// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device_text.h"

#include <cstdio>

namespace velmax {

std::string CpuIdText(const std::array<std::uint8_t, 12>& id) {
  char text[40];
  std::snprintf(text, sizeof text, "%02X%02X %02X%02X %02X%02X %02X%02X %02X%02X %02X%02X", id[0],
                id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11]);
  return text;
}

std::string MacText(const std::array<std::uint8_t, 6>& mac) {
  char text[24];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

std::string VersionText(std::uint16_t version) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", version);
  return text;
}

std::string AddressText(const std::array<std::uint8_t, 4>& a) {
  char text[20];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
  return text;
}

std::string PortText(std::uint16_t port) { return std::to_string(port); }

std::string SearchLine(const ClockTime& arrival, const DeviceRecord& record) {
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d, ", arrival.hour, arrival.minute,
                arrival.second);
  return std::string(time) + "MAC = " + MacText(record.Mac) + "," +
         "IP = " + AddressText(record.LocalIP) + "," + "HardVer = " + VersionText(record.HardVer) +
         "," + "SoftVer = " + VersionText(record.SoftVer);
}

std::array<std::uint16_t, 10> NetworkSettingsWords(const DottedQuad& address,
                                                   const DottedQuad& mask,
                                                   const DottedQuad& gateway, std::uint16_t port,
                                                   const DottedQuad& system_address,
                                                   std::uint32_t system_port) {
  auto high = [](const DottedQuad& q) { return static_cast<std::uint16_t>(q[0] << 8 | q[1]); };
  auto low = [](const DottedQuad& q) { return static_cast<std::uint16_t>(q[2] << 8 | q[3]); };
  return {high(address),
          low(address),
          high(mask),
          low(mask),
          high(gateway),
          low(gateway),
          port,
          high(system_address),
          low(system_address),
          static_cast<std::uint16_t>(system_port & 0xFFFF)};
}

}  // namespace velmax
