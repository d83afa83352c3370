// SPDX-License-Identifier: GPL-3.0-or-later
// Modbus RTU frame helpers: CRC-16/MODBUS, big-endian fields and the frame-length finder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmax {

// CRC-16/MODBUS (reflected polynomial 0xA001, initial 0xFFFF, no final XOR). On the wire the
// low byte goes first.
std::uint16_t Crc16Modbus(const std::uint8_t* bytes, std::size_t n);

// True when the CRC over a whole frame, its two CRC bytes included, is 0.
bool CrcOk(const std::uint8_t* bytes, std::size_t n);

inline std::uint16_t ReadU16BE(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t ReadU32BE(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline void WriteU16BE(std::uint16_t value, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value);
}

inline void WriteU32BE(std::uint32_t value, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(value >> 24);
  p[1] = static_cast<std::uint8_t>(value >> 16);
  p[2] = static_cast<std::uint8_t>(value >> 8);
  p[3] = static_cast<std::uint8_t>(value);
}

// The single-precision value whose IEEE-754 bits are stored big-endian at p.
float ReadFloatBE(const std::uint8_t* p);

// Bits of a float as an unsigned word, for writing a single into two registers.
std::uint32_t FloatBits(float value);

// Appends the CRC of bytes[from, at) at bytes[at], bytes[at + 1] (low byte first) and returns
// at + 2, the length of the finished frame.
std::size_t AppendCrc(std::uint8_t* bytes, std::size_t from, std::size_t at);

// Length of the complete intact frame at the start of bytes; 0 when more bytes are needed;
// -1 when the bytes cannot be a frame and must be discarded. Expects bytes[0] == 0x01, but
// reads nothing beyond n whatever the bytes hold.
int FindFrame(const std::uint8_t* bytes, std::size_t n);

}  // namespace velmax
