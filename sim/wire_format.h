// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's side of the RTU byte rules: fields are big-endian, a frame ends in a
// CRC-16 (reflected polynomial 0xA001, start 0xFFFF) sent low byte first, and a single
// takes two registers, high word first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvane {

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t n);

// A frame whose last two bytes are its CRC leaves a CRC of 0 over all its bytes.
inline bool CrcIntact(const std::uint8_t* bytes, std::size_t n) {
  return n >= 2 && Crc16(bytes, n) == 0;
}

// Writes the CRC of bytes[from, at) at `at`, low byte first; returns the frame's end.
std::size_t AppendCrc16(std::uint8_t* bytes, std::size_t from, std::size_t at);

inline std::uint16_t Be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{Be16(p)} << 16 | Be16(p + 2);
}
inline void PutBe16(std::uint16_t value, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value & 0xFF);
}
inline void PutBe32(std::uint32_t value, std::uint8_t* p) {
  PutBe16(static_cast<std::uint16_t>(value >> 16), p);
  PutBe16(static_cast<std::uint16_t>(value & 0xFFFF), p + 2);
}

// The IEEE-754 bits of a single and back.
std::uint32_t FloatWord(float value);
float FloatAt(const std::uint8_t* p);  // four bytes, big-endian

}  // namespace norvane
