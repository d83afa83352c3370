// SPDX-License-Identifier: GPL-3.0-or-later
// CRC, big-endian helpers and the frame-length finder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "link/modbus_frames.h"
#include "support/recording_sink.h"

namespace velmax {
namespace {

using testing::Hex;

// Reference for the table-driven Crc16Modbus, working bit by bit: the low bit is tested before the
// shift and decides whether 0xA001 is mixed in. The single byte 0x01 turns 0xFFFF into 0xFFFE and,
// after eight shifts, gives 0x807E. No bytes give 0xFFFF.
uint16_t BitwiseCrc(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

TEST(Crc16Modbus, PublishedCheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t*>(text), 9), 0x4B37);
  // With length 0 the null pointer must not be read, and the initial value comes back unchanged.
  EXPECT_EQ(Crc16Modbus(nullptr, 0), 0xFFFF);
}

TEST(Crc16Modbus, TableMatchesBitwiseOverEveryByteValue) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 600; ++i) bytes.push_back(static_cast<uint8_t>(i * 37 + (i >> 3)));
  // Eight bytes are taken at a time: every remainder, from every starting offset.
  for (size_t from : {0u, 1u, 3u, 7u}) {
    // Lengths 1, 2 and 7 stay below one group of eight, 8, 16 and 256 fill whole groups, and 589
    // is 73 groups and 5 bytes. The furthest slice ends at 7 + 589 = 596, inside the 600 bytes.
    for (size_t n : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 256u, 589u}) {
      std::vector<uint8_t> part(bytes.begin() + from, bytes.begin() + from + n);
      EXPECT_EQ(Crc16Modbus(bytes.data() + from, n), BitwiseCrc(part)) << from << " " << n;
    }
  }
}

// Complete frames quoted from the instrument's documentation: each must pass CrcOk whole,
// and its CRC field must be what Crc16Modbus gives, low byte first.
TEST(CrcOk, QuotedFramesAreIntact) {
  struct Case {
    const char* frame;
    // Offset where CRC coverage starts; the six MAC bytes in front are not part of the sum.
    size_t crc_from;  // 6 for MAC-prefixed frames
  };
  const Case cases[] = {
      {"01 03 00 00 00 01 84 0A", 0},
      {"01 0F 00 03 00 01 01 01 AB 57", 0},
      {"01 0F 00 03 00 01 01 00 6A 97", 0},
      {"01 06 01 43 00 01 B8 22", 0},
      {"01 06 01 43 00 00 79 E2", 0},
      {"01 65 00 00 74 65 73 74 5F 67 70 69 6F 28 29 00 A6 1F", 0},
      {"01 06 FF 7F 00 01 49 C6", 0},
      {"FF FF FF FF FF FF 01 03 FF 00 00 15 B4 11", 6},
      {"00 11 22 33 44 55 01 10 FF 0B 00 0A 14 C0 A8 01 D3 FF FF FF 00 C0 A8 01 01 75 3A C0 A8 "
       "01 64 75 30 A5 8D",
       6},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = Hex(c.frame);
    EXPECT_TRUE(CrcOk(f.data() + c.crc_from, f.size() - c.crc_from)) << c.frame;
    // Leaves out the two CRC bytes at the end. For the first frame the sum over six bytes is
    // 0x0A84, stored as 84 0A.
    const uint16_t crc = Crc16Modbus(f.data() + c.crc_from, f.size() - c.crc_from - 2);
    EXPECT_EQ(f[f.size() - 2], crc & 0xFF) << c.frame;
    EXPECT_EQ(f[f.size() - 1], crc >> 8) << c.frame;
    // One flipped bit in the byte after the function code must break the check. f is a copy made
    // for this case, so the table keeps its frame.
    f[c.crc_from + 2] ^= 0x01;
    EXPECT_FALSE(CrcOk(f.data() + c.crc_from, f.size() - c.crc_from)) << c.frame;
  }
}

TEST(BigEndian, ReadsAndWrites) {
  const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(ReadU16BE(bytes), 0x1234);
  EXPECT_EQ(ReadU32BE(bytes), 0x12345678u);
  uint8_t out[4];
  WriteU32BE(0xA1B2C3D4u, out);
  EXPECT_EQ(ReadU32BE(out), 0xA1B2C3D4u);
  // Checks the written bytes directly, so the writer's order is proved without relying on the
  // reader.
  EXPECT_EQ(out[0], 0xA1);
  EXPECT_EQ(out[3], 0xD4);
}

TEST(BigEndian, FloatsRoundTripWithSignInByteZero) {
  const uint8_t minus_two[] = {0xC0, 0x00, 0x00, 0x00};
  EXPECT_EQ(ReadFloatBE(minus_two), -2.0f);
  const uint8_t three_point_three[] = {0x40, 0x53, 0x33, 0x33};
  EXPECT_FLOAT_EQ(ReadFloatBE(three_point_three), 3.3f);
  for (float v : {0.0f, 1.5f, -1234.25f, 3.3e-7f}) {
    uint8_t b[4];
    WriteU32BE(FloatBits(v), b);
    // Exact comparison is right here: the bits are only moved, so no rounding can occur.
    EXPECT_EQ(ReadFloatBE(b), v);
  }
}

// Appends the CRC low byte first, the order CrcOk expects; the result is two bytes longer than the
// body.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> body) {
  const uint16_t crc = Crc16Modbus(body.data(), body.size());
  body.push_back(crc & 0xFF);
  body.push_back(crc >> 8);
  return body;
}

// Builds address, function, byte count, data and CRC, so the frame has data_bytes + 5 bytes. The
// count field keeps only the low eight bits: 48 stays 48, but 1024 becomes 0.
std::vector<uint8_t> Reply03H(size_t data_bytes) {
  std::vector<uint8_t> body{0x01, 0x03, static_cast<uint8_t>(data_bytes)};
  for (size_t i = 0; i < data_bytes; ++i) body.push_back(static_cast<uint8_t>(i * 7 + 1));
  return WithCrc(body);
}

// Most lengths follow from a count inside the frame. The 10H request has 7 header bytes, 4 data
// bytes and 2 for the CRC, 13 together; the 61H push has 9 + 4 * 1 + 2 = 15. The 64H block takes
// its length from bytes 10 to 13, giving 14 + 3 + 2 = 19, and the 65H text from bytes 2 and 3,
// giving 4 + 3 + 2 = 9.
TEST(FindFrame, LengthRulesPerFunction) {
  std::vector<uint8_t> wave_reply = Reply03H(1024);  // byte count 0 and 1029 bytes
  std::vector<uint8_t> status = Reply03H(48);
  std::vector<uint8_t> write10 = WithCrc(Hex("01 10 01 00 00 02 04 00 01 00 02"));
  std::vector<uint8_t> coils = WithCrc(Hex("01 0F 00 03 00 0A 02 FF 03"));
  std::vector<uint8_t> push = WithCrc(Hex("01 61 00 00 00 00 10 00 01 3F 80 00 00"));
  std::vector<uint8_t> lua_ack = WithCrc(Hex("01 64 00"));
  std::vector<uint8_t> lua_block = WithCrc(Hex("01 64 00 00 00 03 00 00 00 00 00 00 00 03 61 62 63"));
  std::vector<uint8_t> lua_text = WithCrc(Hex("01 65 00 03 61 62 63"));
  std::vector<uint8_t> frame60 = WithCrc(std::vector<uint8_t>{0x01, 0x60, 1, 2, 3, 4, 5, 6, 7, 8,
                                                             9, 10, 11, 12, 13, 14, 15});
  std::vector<uint8_t> exception = WithCrc(Hex("01 83 02"));
  std::vector<uint8_t> unknown = WithCrc(Hex("01 42 00 00 00 00"));

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Bytes handed to FindFrame; fewer than bytes.size() plays a frame that has only partly
    // arrived.
    size_t n;
    // A positive value is the length of the frame at the start of the buffer. 0 stands for
    // undecided, as with fewer than five bytes or an unknown function. -1 means no intact frame
    // was found by the length rule, which includes the status reply with only 20 of its 53 bytes
    // present.
    int expected;
  };
  std::vector<Case> cases = {
      // Its byte count wraps to 0: only the parser's whole-buffer check can take a wave block.
      {"1K wave block", wave_reply, wave_reply.size(), -1},
      {"status reply", status, status.size(), 53},
      {"06H echo", Hex("01 06 01 43 00 01 B8 22"), 8, 8},
      {"06H echo with wrong CRC", Hex("01 06 01 43 00 01 B8 23"), 8, -1},
      {"03H request shape", Hex("01 03 00 00 00 01 84 0A"), 8, 8},
      {"10H request", write10, write10.size(), 13},
      {"10H echo", WithCrc(Hex("01 10 01 00 00 02")), 8, 8},
      {"0FH request", coils, coils.size(), 11},
      {"0FH echo", WithCrc(Hex("01 0F 00 03 00 01")), 8, 8},
      {"60H", frame60, frame60.size(), 19},
      {"61H push of one single", push, push.size(), 15},
      {"64H short ack", lua_ack, lua_ack.size(), 5},
      {"64H block", lua_block, lua_block.size(), 19},
      {"65H text", lua_text, lua_text.size(), 9},
      // The command text request carries bits 8-23 of its length, so the stream rule misses it.
      {"65H request", Hex("01 65 00 00 74 65 73 74 5F 67 70 69 6F 28 29 00 A6 1F"), 18, -1},
      {"exception reply", exception, 5, 5},
      {"exception reply, bad CRC", Hex("01 83 02 00 00"), 5, -1},
      {"exception, 4 bytes", exception, 4, 0},
      {"unknown function waits", unknown, unknown.size(), 0},
      {"one byte", Hex("01"), 1, 0},
      {"4 bytes of a wave block", wave_reply, 4, 0},
      {"20 of 53 bytes", status, 20, -1},
      {"reply followed by more", [&] {
         // Two replies of 53 bytes make 106, and only the first may be measured.
         auto two = status;
         two.insert(two.end(), status.begin(), status.end());
         return two;
       }(), 106, 53},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFrame(c.bytes.data(), c.n), c.expected) << c.name;
  }
}

// Several of these frames announce far more than they carry, such as 0xFFFF samples or 0xFFFFFFFF
// bytes, so a length taken from the frame must be checked against n before it is used. Cutting
// each frame at every n also covers counts that are themselves incomplete.
TEST(FindFrame, NeverReadsPastTheGivenLength) {
  // A heap copy of exactly n bytes lets ASan flag any read beyond it.
  const std::vector<uint8_t> frames[] = {
      Reply03H(200), WithCrc(Hex("01 10 01 00 7F FF")), WithCrc(Hex("01 61 00 00 00 00 00 FF FF")),
      WithCrc(Hex("01 64 00 00 00 03 00 00 00 00 FF FF FF FF")), Hex("01 65 FF FF"),
      WithCrc(Hex("01 0F 00 00 FF FF"))};
  for (const auto& f : frames) {
    for (size_t n = 0; n <= f.size(); ++n) {
      std::unique_ptr<uint8_t[]> copy(new uint8_t[n ? n : 1]);
      std::memcpy(copy.get(), f.data(), n);
      const int length = FindFrame(copy.get(), n);
      // The cast keeps the comparison signed; as an unsigned number, a result of -1 would look
      // larger than n.
      EXPECT_LE(length, static_cast<int>(n));
    }
  }
}

}  // namespace
}  // namespace velmax
