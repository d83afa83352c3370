// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/modbus_frames.h"

#include <array>
#include <cstring>

#include "core/register_map.h"

namespace velmax {
namespace {

// Eight tables derived from 0xA001: table[0][b] is the register's change for byte b, and
// table[k][b] the change for byte b followed by k more bytes of zero. Eight bytes then cost
// eight independent lookups instead of a chain of eight dependent ones, which is what a
// frame of a thousand bytes spends its time on.
struct CrcTables {
  std::array<std::array<std::uint16_t, 256>, 8> table{};
  CrcTables() {
    for (unsigned i = 0; i < 256; ++i) {
      std::uint16_t crc = static_cast<std::uint16_t>(i);
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
      table[0][i] = crc;
    }
    for (std::size_t k = 1; k < table.size(); ++k) {
      for (unsigned i = 0; i < 256; ++i) {
        const std::uint16_t before = table[k - 1][i];
        table[k][i] = static_cast<std::uint16_t>((before >> 8) ^ table[0][before & 0xFF]);
      }
    }
  }
};

const CrcTables& Tables() {
  static const CrcTables tables;
  return tables;
}

}  // namespace

std::uint16_t Crc16Modbus(const std::uint8_t* bytes, std::size_t n) {
  const auto& t = Tables().table;
  std::uint16_t crc = 0xFFFF;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint8_t* p = bytes + i;
    const unsigned lo = (crc & 0xFFu) ^ p[0];
    const unsigned hi = static_cast<unsigned>(crc >> 8) ^ p[1];
    crc = static_cast<std::uint16_t>(t[7][lo] ^ t[6][hi] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                     t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  }
  for (; i < n; ++i) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ t[0][(crc ^ bytes[i]) & 0xFFu]);
  }
  return crc;
}

bool CrcOk(const std::uint8_t* bytes, std::size_t n) { return Crc16Modbus(bytes, n) == 0; }

float ReadFloatBE(const std::uint8_t* p) {
  const std::uint32_t bits = ReadU32BE(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint32_t FloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::size_t AppendCrc(std::uint8_t* bytes, std::size_t from, std::size_t at) {
  const std::uint16_t crc = Crc16Modbus(bytes + from, at - from);
  bytes[at] = static_cast<std::uint8_t>(crc);
  bytes[at + 1] = static_cast<std::uint8_t>(crc >> 8);
  return at + 2;
}

namespace {

// CRC(L) of the frame rules: L bytes present and intact.
bool IntactAt(const std::uint8_t* bytes, std::size_t n, std::size_t length) {
  return n >= length && CrcOk(bytes, length);
}

// A Modbus exception reply (bit 7 of the function code) is 5 bytes; anything else of an
// unknown kind waits for more bytes.
int ExceptionRule(const std::uint8_t* bytes, std::size_t n) {
  if ((bytes[1] & reg::kExceptionBit) == 0) return 0;
  if (n < 5) return 0;
  return CrcOk(bytes, 5) ? 5 : -1;
}

// The fixed 8-byte request/echo shape that several functions fall back on.
int EightByteRule(const std::uint8_t* bytes, std::size_t n) {
  if (n >= 8) return CrcOk(bytes, 8) ? 8 : -1;
  return ExceptionRule(bytes, n);
}

int LengthRule(const std::uint8_t* bytes, std::size_t n, std::size_t length) {
  if (n >= length) return CrcOk(bytes, length) ? static_cast<int>(length) : -1;
  return ExceptionRule(bytes, n);
}

}  // namespace

int FindFrame(const std::uint8_t* bytes, std::size_t n) {
  // Fewer than two bytes carry no function code yet.
  if (n < 2) return 0;
  const std::uint8_t function = bytes[1];
  switch (function) {
    case reg::kFnReadCoils:
    case reg::kFnReadDiscreteInputs:
    case reg::kFnReadHolding:
    case reg::kFnReadInput: {
      if (n < 3) return 0;
      const std::size_t c = bytes[2];
      if (IntactAt(bytes, n, c + 5)) return static_cast<int>(c + 5);
      return EightByteRule(bytes, n);
    }
    case reg::kFnWriteSingleCoil:
    case reg::kFnWriteSingle:
      return EightByteRule(bytes, n);
    case reg::kFnWriteMultiple: {
      if (n < 6) return 0;
      const std::size_t q = ReadU16BE(bytes + 4);
      if (q != 0 && IntactAt(bytes, n, 2 * q + 9)) return static_cast<int>(2 * q + 9);
      return EightByteRule(bytes, n);
    }
    case reg::kFnWriteCoils: {
      if (n < 6) return 0;
      const std::size_t q = ReadU16BE(bytes + 4);
      const std::size_t k = (q + 7) / 8;
      if (q != 0 && IntactAt(bytes, n, k + 9)) return static_cast<int>(k + 9);
      return EightByteRule(bytes, n);
    }
    case reg::kFnInstrument60:
      return LengthRule(bytes, n, 19);
    case reg::kFnWavePush: {
      if (n < 9) return ExceptionRule(bytes, n);
      const std::size_t m = ReadU16BE(bytes + 7);
      return LengthRule(bytes, n, 4 * m + 11);
    }
    case reg::kFnLuaProgramBlock: {
      if (IntactAt(bytes, n, 5)) return 5;
      if (n < 14) return ExceptionRule(bytes, n);
      const std::uint64_t length = static_cast<std::uint64_t>(ReadU32BE(bytes + 10)) + 16;
      if (n >= length)
        return CrcOk(bytes, static_cast<std::size_t>(length)) ? static_cast<int>(length) : -1;
      return ExceptionRule(bytes, n);
    }
    case reg::kFnLuaCommand: {
      if (IntactAt(bytes, n, 5)) return 5;
      if (n < 4) return ExceptionRule(bytes, n);
      return LengthRule(bytes, n, static_cast<std::size_t>(ReadU16BE(bytes + 2)) + 6);
    }
    default:
      return ExceptionRule(bytes, n);
  }
}

}  // namespace velmax
