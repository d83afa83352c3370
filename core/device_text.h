// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the network search: the list line of a reply, the detail fields of a record,
// and the ten words of the network-settings write.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/device_record.h"
#include "core/dotted_quad.h"
#include "core/language.h"

namespace velmax {

// The search is a UDP broadcast: over USB it is refused with this line.
constexpr const char* kSearchNeedsNetwork = VX_TEXT("通信接口选择以太网或WiFi再开始扫描");

struct ClockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// "09:05:07, MAC = 00-11-22-33-44-55,IP = 192.168.1.211,HardVer = 0100,SoftVer = 0123"
std::string SearchLine(const ClockTime& arrival, const DeviceRecord& record);

std::string CpuIdText(const std::array<std::uint8_t, 12>& id);  // "4E56 534D 0000 ..."
std::string MacText(const std::array<std::uint8_t, 6>& mac);    // "00-11-22-33-44-55"
std::string VersionText(std::uint16_t version);                 // "%04X"
std::string AddressText(const std::array<std::uint8_t, 4>& a);  // "%d.%d.%d.%d"
std::string PortText(std::uint16_t port);                       // "%d"

// The ten registers 0xFF0B-0xFF14: address, mask and gateway as two words each (first octet
// in the high byte), the instrument's port, the management address, the management port's
// low 16 bits.
std::array<std::uint16_t, 10> NetworkSettingsWords(const DottedQuad& address,
                                                   const DottedQuad& mask,
                                                   const DottedQuad& gateway, std::uint16_t port,
                                                   const DottedQuad& system_address,
                                                   std::uint32_t system_port);

}  // namespace velmax
