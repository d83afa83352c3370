// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/wire_format.h"

#include <cstring>

namespace norvane {

// Bit by bit: the instrument's replies are short, and this is plain to check by eye.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t n) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      const bool carry = (crc & 1) != 0;
      crc = static_cast<std::uint16_t>(crc >> 1);
      if (carry) crc ^= 0xA001;
    }
  }
  return crc;
}

std::size_t AppendCrc16(std::uint8_t* bytes, std::size_t from, std::size_t at) {
  const std::uint16_t crc = Crc16(bytes + from, at - from);
  bytes[at] = static_cast<std::uint8_t>(crc & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(crc >> 8);
  return at + 2;
}

std::uint32_t FloatWord(float value) {
  static_assert(sizeof(float) == 4, "a single is four bytes");
  std::uint32_t word = 0;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

float FloatAt(const std::uint8_t* p) {
  const std::uint32_t word = Be32(p);
  float value = 0;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

}  // namespace norvane
