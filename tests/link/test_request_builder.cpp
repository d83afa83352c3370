// SPDX-License-Identifier: GPL-3.0-or-later
// The request builders: frames, the recorded context and ReplyOk, and the length guards.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/modbus_frames.h"
#include "link/request_builder.h"
#include "support/recording_sink.h"

namespace velmax {
namespace {

using testing::Hex;
using testing::RecordingSink;

// Drives a request builder through a recording sink and checks both the bytes it emits and the
// in-flight state it leaves behind. Each test gets its own fixture, so the sink and the recorded
// context start fresh; within a test they accumulate, and the sink must be cleared before a step
// that counts frames. Expected frames are either quoted byte for byte or checked by length, chosen
// fields and CRC. The later tests push lengths one past the limit, check that the reply flag is
// reset, and build from two threads at once.
class RequestBuilderTest : public ::testing::Test {
 protected:
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. With no frame it
  // returns an empty vector, so the callers' ASSERT on the size stops the test before any byte is
  // indexed.
  std::vector<uint8_t> OnlyFrame() {
    auto frames = sink.Frames();
    EXPECT_EQ(frames.size(), 1u);
    return frames.empty() ? std::vector<uint8_t>{} : frames.back().bytes;
  }
  RecordingSink sink;
  ExchangeInFlight in_flight;
  // Must stay below sink and in_flight: members are constructed in declaration order, and the
  // builder is constructed from both.
  RequestBuilder builder{sink, in_flight};
};

TEST_F(RequestBuilderTest, QuotedFramesComeOutByteForByte) {
  const uint16_t on = 1, off = 0;
  // Ten registers make 20 data bytes, hence the 14 (hex) byte count in the expected broadcast
  // frame. Each word goes out high byte first: 0xC0A8 becomes C0 A8.
  const uint16_t network[] = {0xC0A8, 0x01D3, 0xFFFF, 0xFF00, 0xC0A8,
                              0x0101, 0x753A, 0xC0A8, 0x0164, 0x7530};
  const std::string lua = "test_gpio()";
  struct Case {
    const char* expected;
    bool broadcast;
    std::function<void(RequestBuilder&)> build;
  };
  const Case cases[] = {
      {"01 03 00 00 00 01 84 0A", false, [](RequestBuilder& b) { b.Request03H(0, 1); }},
      {"01 06 01 43 00 01 B8 22", false, [](RequestBuilder& b) { b.Request06H(0x0143, 1); }},
      {"01 06 FF 7F 00 01 49 C6", false, [](RequestBuilder& b) { b.Request06H(0xFF7F, 1); }},
      {"01 0F 00 03 00 01 01 01 AB 57", false, [&](RequestBuilder& b) { b.Request0FH(3, 1, &on); }},
      {"01 0F 00 03 00 01 01 00 6A 97", false,
       [&](RequestBuilder& b) { b.Request0FH(3, 1, &off); }},
      {"01 65 00 00 74 65 73 74 5F 67 70 69 6F 28 29 00 A6 1F", false,
       [&](RequestBuilder& b) {
         // The size passed is 11, without a terminator; the expected frame still has a 00 after
         // the text and before the CRC.
         b.Request65H(reinterpret_cast<const uint8_t*>(lua.data()), lua.size());
       }},
      {"FF FF FF FF FF FF 01 03 FF 00 00 15 B4 11", true,
       [](RequestBuilder& b) { b.Broadcast03H(kAllInstruments, 0xFF00, 21); }},
      {"00 11 22 33 44 55 01 10 FF 0B 00 0A 14 C0 A8 01 D3 FF FF FF 00 C0 A8 01 01 75 3A C0 A8 "
       "01 64 75 30 A5 8D",
       true,
       [&](RequestBuilder& b) {
         b.Broadcast10H({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, 0xFF0B, 10, network);
       }},
  };
  for (const Case& c : cases) {
    sink.Clear();
    c.build(builder);
    auto frames = sink.Frames();
    // ASSERT guards the frames[0] accesses below, so a missing frame ends the test here.
    ASSERT_EQ(frames.size(), 1u) << c.expected;
    EXPECT_EQ(frames[0].bytes, Hex(c.expected)) << c.expected;
    EXPECT_EQ(frames[0].broadcast, c.broadcast) << c.expected;
  }
}

TEST_F(RequestBuilderTest, ContextRecordsOnlyTheFieldsOfEachKind) {
  const uint16_t words[3] = {0x1111, 0x2222, 0x3333};
  builder.Request10H(0x0100, 3, words);
  builder.Request06H(0x0207, 5);
  RequestContext c = in_flight.LastRequest();
  EXPECT_EQ(c.Register, 0x0207);
  EXPECT_EQ(c.Value, 5);
  EXPECT_EQ(c.Count, 3);  // a 06H request keeps the count of the earlier 10H
  EXPECT_EQ(c.Data[2], 0x3333);

  // A read request replaces Register and Count but not Value, which is still 5 from the 06H when
  // checked below.
  builder.Request03H(0x2003, 512);
  const uint8_t lua[] = {'x'};
  builder.Request65H(lua, 1);
  builder.Request64H(1, 0, 1, lua);
  c = in_flight.LastRequest();
  EXPECT_EQ(c.Register, 0x2003);  // 64H and 65H leave the context alone
  EXPECT_EQ(c.Count, 512);
  EXPECT_EQ(c.Value, 5);

  // 0x1AB does not fit in a byte, so the Data[0] check shows that the context keeps the caller's
  // whole word.
  const uint16_t coils[2] = {0x1AB, 0x02};
  builder.Request0FH(4, 10, coils);
  c = in_flight.LastRequest();
  EXPECT_EQ(c.Register, 4);
  EXPECT_EQ(c.Count, 10);
  EXPECT_EQ(c.Data[0], 0x1AB);
}

TEST_F(RequestBuilderTest, LongFramesHaveTheirLengthAndFields) {
  std::vector<uint16_t> words(128);
  // Each word equals its index, so the value 127 read back below proves that the last register
  // sits in its place.
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i);
  builder.Request10H(0xC000, 128, words.data());
  auto f = OnlyFrame();
  // 7 header bytes + 2 * 128 data bytes + 2 CRC bytes = 265.
  ASSERT_EQ(f.size(), 265u);
  EXPECT_EQ(f[6], 0x00);  // 256 modulo 256
  EXPECT_EQ(ReadU16BE(&f[7 + 2 * 127]), 127);
  EXPECT_TRUE(CrcOk(f.data(), f.size()));

  sink.Clear();
  std::string text(300, 'a');
  builder.Request65H(reinterpret_cast<const uint8_t*>(text.data()), 300);
  f = OnlyFrame();
  // 4 header bytes + 300 text bytes + a zero at index 304 + 2 CRC bytes = 307.
  ASSERT_EQ(f.size(), 307u);
  EXPECT_EQ(f[2], 0x01);
  EXPECT_EQ(f[3], 0x00);
  EXPECT_EQ(f[304], 0x00);
  EXPECT_TRUE(CrcOk(f.data(), f.size()));

  sink.Clear();
  std::vector<uint8_t> block(2032, 0x5A);
  builder.Request64H(5000, 1024, 2032, block.data());
  f = OnlyFrame();
  // 14 header bytes + 2032 data bytes + 2 CRC bytes = 2048, which is also the largest 64H frame
  // accepted in the next test.
  ASSERT_EQ(f.size(), 2048u);
  EXPECT_EQ(ReadU32BE(&f[2]), 5000u);
  EXPECT_EQ(ReadU32BE(&f[6]), 1024u);
  EXPECT_EQ(ReadU32BE(&f[10]), 2032u);
  EXPECT_TRUE(CrcOk(f.data(), f.size()));

  sink.Clear();
  std::vector<uint8_t> image(100, 0xA5);
  builder.Request15H(0x0C, 7, 512, 100, image.data());
  f = OnlyFrame();
  // The frame is sized by the 512-byte area, not by the 100 image bytes: 10 + 512 + 2 = 524. The
  // image length travels in the header as 00 64.
  ASSERT_EQ(f.size(), 524u);
  EXPECT_EQ(Hex("01 15 0C 06 00 01 00 07 00 64"), std::vector<uint8_t>(f.begin(), f.begin() + 10));
  EXPECT_EQ(f[10 + 99], 0xA5);
  EXPECT_TRUE(CrcOk(f.data(), f.size()));
}

// Requests beyond a builder's buffer send nothing and leave ReplyOk and the context alone.
TEST_F(RequestBuilderTest, OverLengthRequestsHaveNoEffect) {
  // Both buffers are larger than the longest request below, so a builder that failed to refuse one
  // would still read inside them.
  std::vector<uint16_t> words(2100, 0x7777);
  std::vector<uint8_t> bytes(4096, 0x42);
  struct Case {
    const char* name;
    std::function<void(RequestBuilder&)> build;
    size_t ok_length;  // frame length of the largest accepted request of the same kind
    std::function<void(RequestBuilder&)> largest;
  };
  // Each refused length is one above the accepted one. For 10H, 1019 registers give 9 + 2038 =
  // 2047 bytes; for 0FH, 2040 coils pack into 255 bytes, the most a one-byte count can hold,
  // giving 264.
  const Case cases[] = {
      {"10H 1020", [&](RequestBuilder& b) { b.Request10H(0x10, 1020, words.data()); }, 2047,
       [&](RequestBuilder& b) { b.Request10H(0x10, 1019, words.data()); }},
      {"0FH 2041", [&](RequestBuilder& b) { b.Request0FH(0, 2041, words.data()); }, 264,
       [&](RequestBuilder& b) { b.Request0FH(0, 2040, words.data()); }},
      {"broadcast 10H 121",
       [&](RequestBuilder& b) { b.Broadcast10H(kAllInstruments, 0xFF0B, 121, words.data()); }, 255,
       [&](RequestBuilder& b) { b.Broadcast10H(kAllInstruments, 0xFF0B, 120, words.data()); }},
      {"64H 2033", [&](RequestBuilder& b) { b.Request64H(9000, 0, 2033, bytes.data()); }, 2048,
       [&](RequestBuilder& b) { b.Request64H(9000, 0, 2032, bytes.data()); }},
      {"65H 2033", [&](RequestBuilder& b) { b.Request65H(bytes.data(), 2033); }, 2039,
       [&](RequestBuilder& b) { b.Request65H(bytes.data(), 2032); }},
      {"15H area 2037", [&](RequestBuilder& b) { b.Request15H(0x0C, 0, 2037, 2037, bytes.data()); },
       2048, [&](RequestBuilder& b) { b.Request15H(0x0C, 0, 2036, 2036, bytes.data()); }},
  };
  for (const Case& c : cases) {
    sink.Clear();
    // Plants a known register and one frame in the sink. The reply flag has to be set after this
    // call, since building a request clears it.
    builder.Request06H(0x1234, 0x5678);
    in_flight.SetReplyOk(1);
    c.build(builder);
    EXPECT_EQ(sink.Frames().size(), 1u) << c.name;
    EXPECT_EQ(in_flight.ReplyOk(), 1) << c.name;
    EXPECT_EQ(in_flight.LastRegister(), 0x1234) << c.name;

    c.largest(builder);
    auto frames = sink.Frames();
    ASSERT_EQ(frames.size(), 2u) << c.name;
    EXPECT_EQ(frames[1].bytes.size(), c.ok_length) << c.name;
    // A broadcast frame starts with a 6-byte instrument address that the CRC does not cover, so
    // the check begins after it.
    const size_t from = frames[1].broadcast ? 6 : 0;
    EXPECT_TRUE(CrcOk(frames[1].bytes.data() + from, frames[1].bytes.size() - from)) << c.name;
    EXPECT_EQ(in_flight.ReplyOk(), 0) << c.name;
  }
}

TEST_F(RequestBuilderTest, EveryBuilderClearsReplyOk) {
  const uint16_t w[1] = {1};
  const uint8_t b[1] = {1};
  const std::function<void(RequestBuilder&)> builds[] = {
      [](RequestBuilder& r) { r.Request03H(8, 24); },
      [](RequestBuilder& r) { r.Request06H(8, 1); },
      [&](RequestBuilder& r) { r.Request10H(8, 1, w); },
      [&](RequestBuilder& r) { r.Request0FH(8, 1, w); },
      [](RequestBuilder& r) { r.Broadcast03H(kAllInstruments, 0xFF00, 21); },
      [&](RequestBuilder& r) { r.Broadcast10H(kAllInstruments, 0xFF0B, 1, w); },
      [&](RequestBuilder& r) { r.Request64H(1, 0, 1, b); },
      [&](RequestBuilder& r) { r.Request65H(b, 1); },
      [&](RequestBuilder& r) { r.Request15H(0x0C, 0, 512, 1, b); },
  };
  for (const auto& build : builds) {
    // Set again for each builder, because the previous one has just cleared it.
    in_flight.SetReplyOk(1);
    build(builder);
    EXPECT_EQ(in_flight.ReplyOk(), 0);
  }
}

// The engine thread and the UI thread build at once: every frame stays intact and the
// context always holds one whole request, never a mix of two.
TEST_F(RequestBuilderTest, TwoThreadsBuildingAtOnceNeverMixFrames) {
  std::vector<uint16_t> a(100, 0xAAAA), b(100, 0xBBBB);
  std::vector<uint8_t> text(1500, 'L'), image(512, 0x15);
  std::atomic<bool> mixed{false};
  std::thread engine([&] {
    for (int i = 0; i < 2000; ++i) {
      builder.Request10H(0x0A00, 100, a.data());
      builder.Request15H(0x0C, static_cast<uint16_t>(i), 512, 512, image.data());
    }
  });
  std::thread ui([&] {
    for (int i = 0; i < 2000; ++i) {
      builder.Request10H(0x0B00, 50, b.data());
      builder.Request65H(text.data(), 1500);
      // Either thread's 10H may be the latest here, but this thread has already sent one, so the
      // context is never the initial one. The check also relies on 15H and 65H leaving Register,
      // Count and Data alone.
      RequestContext c = in_flight.LastRequest();
      const bool from_a = c.Register == 0x0A00 && c.Count == 100 && c.Data[99] == 0xAAAA;
      const bool from_b = c.Register == 0x0B00 && c.Count == 50 && c.Data[49] == 0xBBBB;
      if (!from_a && !from_b) mixed = true;
    }
  });
  engine.join();
  ui.join();
  EXPECT_FALSE(mixed);
  // Bytes from two frames mixed together would fail the CRC. No broadcasts are sent here, so it
  // covers the whole frame.
  for (const auto& f : sink.Frames()) ASSERT_TRUE(CrcOk(f.bytes.data(), f.bytes.size()));
  // Two threads * 2000 rounds * 2 requests = 8000 frames, so none was lost.
  EXPECT_EQ(sink.Frames().size(), 8000u);
}

}  // namespace
}  // namespace velmax
