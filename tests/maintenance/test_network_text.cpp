// SPDX-License-Identifier: GPL-3.0-or-later
// The address parser of the network settings, the texts of the search, the ten settings words
// and the image checksum.
#include <gtest/gtest.h>

#include <string>

#include "core/crc32.h"
#include "core/device_text.h"
#include "core/dotted_quad.h"
#include "maintenance/broadcast_addresses.h"

namespace velmax {
namespace {

// Checks the conversions between bytes and text, and the checksum, against literal expected
// values, with no window or link involved. Addresses are parsed from text in one test and
// formatted in another, and the parser also judges the broadcast addresses that the machine
// offers. The tests share no state and can run in any order.
TEST(DottedQuad, ExactlyFourDecimalOctets) {
  struct Case {
    const char* text;
    bool ok;
    DottedQuad bytes;
  };
  // Blanks around the address are accepted, blanks inside it are not. Leading zeros stay decimal,
  // so 010 is 10 and not octal 8, but an octet has at most three digits, which refuses 0001.
  const Case cases[] = {
      {"192.168.1.211", true, {192, 168, 1, 211}},
      {"0.0.0.0", true, {0, 0, 0, 0}},
      {"255.255.255.255", true, {255, 255, 255, 255}},
      {"  10.0.0.1\t", true, {10, 0, 0, 1}},
      {"010.001.000.009", true, {10, 1, 0, 9}},
      // Refused where a lenient reader would write a wrong address into the instrument.
      {"300.1.1.1", false, {}},
      {"1.1.1.256", false, {}},
      {"a.b.c.d", false, {}},
      {"-1.0.0.0", false, {}},
      {"192.168.1", false, {}},
      {"192.168.1.2.3", false, {}},
      {"192.168.1.2x", false, {}},
      {"192.168..2", false, {}},
      {"192. 168.1.2", false, {}},
      {"0001.0.0.0", false, {}},
      {"", false, {}},
      {"...", false, {}},
      {"１.2.3.4", false, {}},  // full-width digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The sevens reveal any write to the output: a refused text must leave all four bytes as they
    // were, even if its first octets were valid.
    DottedQuad bytes{7, 7, 7, 7};
    EXPECT_EQ(ParseDottedQuad(c.text, &bytes), c.ok);
    EXPECT_EQ(bytes, c.ok ? c.bytes : (DottedQuad{7, 7, 7, 7}));
  }
}

TEST(DeviceText, ListLineAndDetailsInTheirFormats) {
  DeviceRecord record;
  record.CpuID = {0x4E, 0x56, 0x53, 0x4D, 0x00, 0x00, 0x02, 0x4E, 0x56, 0x00, 0x0A, 0xFF};
  record.HardVer = 0x0100;
  // Versions are shown as four hexadecimal digits, so 0x0123 reads 0123 and not 291.
  record.SoftVer = 0x0123;
  record.Mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  record.LocalIP = {192, 168, 1, 211};
  EXPECT_EQ(SearchLine({9, 5, 7}, record),
            "09:05:07, MAC = 00-11-22-33-44-55,IP = 192.168.1.211,HardVer = 0100,SoftVer = 0123");
  EXPECT_EQ(CpuIdText(record.CpuID), "4E56 534D 0000 024E 5600 0AFF");
  EXPECT_EQ(VersionText(0xABC), "0ABC");
  EXPECT_EQ(AddressText({10, 0, 0, 255}), "10.0.0.255");
  EXPECT_EQ(PortText(65535), "65535");
}

TEST(DeviceText, NetworkSettingsWordsOfTheExample) {
  // Each address fills two words, high byte first: 192.168 is C0A8 and 1.211 is 01D3. The order is
  // address, mask, gateway, port (30010 is 753A), management address, management port.
  const auto words = NetworkSettingsWords({192, 168, 1, 211}, {255, 255, 255, 0}, {192, 168, 1, 1},
                                          30010, {192, 168, 1, 100}, 30000);
  const std::array<std::uint16_t, 10> expected = {0xC0A8, 0x01D3, 0xFFFF, 0xFF00, 0xC0A8,
                                                  0x0101, 0x753A, 0xC0A8, 0x0164, 0x7530};
  EXPECT_EQ(words, expected);
  // A port above 16 bits keeps its low word: 65541 becomes 5.
  EXPECT_EQ(NetworkSettingsWords({}, {}, {}, 0, {}, 65536 + 5)[9], 5);
}

TEST(ImageChecksum, Crc32OfTheCheckString) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  // Empty input gives 0, and with a length of 0 the null pointer is acceptable.
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

TEST(BroadcastAddresses, LimitedBroadcastFirstAndLoopbackOffered) {
  const std::vector<std::string> addresses = LocalBroadcastAddresses();
  // Stops the test here on an empty list, because the next line reads the first element.
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(addresses[0], "255.255.255.255");
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.255.255.255"), addresses.end());
  for (const std::string& address : addresses) {
    DottedQuad bytes{};
    EXPECT_TRUE(ParseDottedQuad(address, &bytes)) << address;
  }
}

}  // namespace
}  // namespace velmax
