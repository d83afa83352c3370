// SPDX-License-Identifier: GPL-3.0-or-later
// The reply decoder: cutting RxBuffer into frames, the dispatch by function code, the 03H
// decode by the register of the last request, and the bounds of every decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/reply_parser.h"
#include "support/engine_fakes.h"

namespace velmax {
namespace {

using testing::FakeView;
using testing::Hex;
using testing::PutFloat;
using testing::ReadReply;
using testing::RecordingSink;
using testing::WithCrc;

class ReplyParserTest : public ::testing::Test {
 protected:
  // Puts bytes into RxBuffer as one whole datagram and parses them.
  void Receive(const std::vector<std::uint8_t>& bytes) {
    rx.Append(bytes.data(), bytes.size());
    parser.ParseReceived(true);
  }
  // One piece of a serial stream: more may follow.
  void ReceivePiece(const std::vector<std::uint8_t>& bytes) {
    rx.Append(bytes.data(), bytes.size());
    parser.ParseReceived(false);
  }
  // As if the engine had just asked for count registers at reg.
  void Asked(std::uint16_t reg, std::uint16_t count) {
    builder.Request03H(reg, count);
    ASSERT_EQ(in_flight.ReplyOk(), 0);
  }
  std::vector<std::uint8_t> StatusReply(std::uint16_t dio0, std::size_t data_bytes = 48) {
    std::vector<std::uint8_t> data{static_cast<std::uint8_t>(dio0 >> 8),
                                   static_cast<std::uint8_t>(dio0),
                                   0x00,
                                   0x11,
                                   0x02,
                                   0x02,
                                   0x00,
                                   0x33};
    for (int i = 0; i < 10; ++i) PutFloat(data, 3.3f + static_cast<float>(i));
    data.resize(data_bytes);
    return ReadReply(data);
  }
  std::vector<std::uint8_t> Floats(std::size_t n, float first) {
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i < n; ++i) PutFloat(data, first + static_cast<float>(i));
    return data;
  }

  RecordingSink sink;
  ExchangeInFlight in_flight;
  RequestBuilder builder{sink, in_flight};
  DeviceState state;
  FakeView view;
  RxBuffer rx;
  ReplyParser parser{in_flight, state, view, rx};
};

TEST_F(ReplyParserTest, StatusReplyFillsDioWordsAndReadings) {
  Asked(0x0008, 24);
  Receive(StatusReply(0x0201));
  EXPECT_EQ(rx.RxLength, 0);
  EXPECT_EQ(in_flight.ReplyOk(), 1);
  EXPECT_EQ(state.DioWords, (std::array<std::uint16_t, 4>{0x0201, 0x0011, 0x0202, 0x0033}));
  EXPECT_FLOAT_EQ(state.Readings[0], 3.3f);
  EXPECT_FLOAT_EQ(state.Readings[9], 12.3f);
  EXPECT_EQ(view.status_shown, 1);
}

// A reply of another size than the request asked for answers another request: it is not
// decoded and does not end the wait.
TEST_F(ReplyParserTest, RepliesOfTheWrongSizeAreNeitherDecodedNorTakenAsTheAnswer) {
  struct Case {
    const char* name;
    std::uint16_t reg, count;
    std::vector<std::uint8_t> reply;
  } const cases[] = {
      {"status with byte count 46", reg::kStatusBlock, reg::kStatusBlockCount,
       StatusReply(0x0201, 46)},
      {"status with byte count 50", reg::kStatusBlock, reg::kStatusBlockCount,
       StatusReply(0x0201, 50)},
      {"raw readings with 32 bytes", reg::kRawReadings, reg::kRawReadingsCount,
       ReadReply(Floats(8, 1.0f))},
      {"calibration block with byte count 0xD2", reg::kCalibBlock, reg::kCalibBlockCount,
       ReadReply(std::vector<std::uint8_t>(466))},
      {"identity block of 40 bytes", reg::kIdentityBlock, reg::kIdentityBlockCount,
       ReadReply(std::vector<std::uint8_t>(40))},
      {"wave block with byte count 4", reg::kCh1WaveBlock, 512, ReadReply(Floats(1, 9.0f))},
      {"wave block of 64 singles (byte count 0 too)", reg::kCh1WaveBlock, 512,
       ReadReply(Floats(64, 9.0f))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Asked(c.reg, c.count);
    Receive(c.reply);
    EXPECT_EQ(in_flight.ReplyOk(), 0);
    EXPECT_EQ(rx.RxLength, 0);
  }
  EXPECT_EQ(state.DioWords[0], 0);
  EXPECT_EQ(state.RawReadings[0], 0.0f);
  EXPECT_EQ(state.Ch1Wave[0], 0.0f);
  EXPECT_EQ(state.DeviceCount, 0);
  EXPECT_EQ(view.status_shown + view.raw_shown + view.search_shown, 0);
  EXPECT_TRUE(view.calib_lines.empty());
  EXPECT_FALSE(in_flight.WaveBlockStored(reg::kCh1WaveBlock));
}

TEST_F(ReplyParserTest, RawReadingsFillNineSingles) {
  Asked(0x0040, 18);
  Receive(ReadReply(Floats(9, 100.5f)));
  EXPECT_FLOAT_EQ(state.RawReadings[0], 100.5f);
  EXPECT_FLOAT_EQ(state.RawReadings[8], 108.5f);
  EXPECT_EQ(view.raw_shown, 1);
}

TEST_F(ReplyParserTest, WaveBlocksLandAt256TimesTheirIndex) {
  Asked(0x2003, 512);
  Receive(ReadReply(Floats(256, 1.0f)));
  EXPECT_EQ(state.Ch1Wave[767], 0.0f);
  EXPECT_EQ(state.Ch1Wave[768], 1.0f);
  EXPECT_EQ(state.Ch1Wave[1023], 256.0f);
  EXPECT_EQ(state.Ch1Wave[1024], 0.0f);
  EXPECT_TRUE(in_flight.WaveBlockStored(0x2003));
  EXPECT_EQ(in_flight.ReplyOk(), 1);

  Asked(0x4001, 512);
  Receive(ReadReply(Floats(256, 5000.0f)));
  EXPECT_EQ(state.Ch2Wave[256], 5000.0f);
  EXPECT_EQ(state.Ch2Wave[511], 5255.0f);
  EXPECT_TRUE(in_flight.WaveBlockStored(0x4001));
}

// A frame cut out whole (the whole-buffer rule) with fewer samples than asked leaves the rest
// of the block as the last capture had it: it is not counted as read.
TEST_F(ReplyParserTest, AWaveBlockShorterThanAskedIsNotCountedAsRead) {
  Asked(reg::kCh1WaveBlock, 512);
  const auto short_block = ReadReply(Floats(64, 9.0f));  // byte count 0, as a whole block's
  parser.DispatchReply(short_block.data(), short_block.size());
  EXPECT_FALSE(in_flight.WaveBlockStored(reg::kCh1WaveBlock));
  const auto block = ReadReply(Floats(256, 9.0f));
  parser.DispatchReply(block.data(), block.size());
  EXPECT_TRUE(in_flight.WaveBlockStored(reg::kCh1WaveBlock));
}

// A 15H block's acknowledgement in each shape the frame rules take, in 64-byte pieces: taken
// once its last byte came, and only when it names the block in
// flight wherever its shape carries the record.
TEST_F(ReplyParserTest, AFirmwareBlockIsAcknowledgedInEveryShapeThatNamesItsRecord) {
  std::vector<std::uint8_t> image(512);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31);
  auto request = [&](std::uint16_t record) {
    sink.Clear();
    builder.Request15H(reg::kFirmwareLengthByte, record, 512, 512, image.data());
    return sink.Frames().at(0).bytes;
  };
  auto shapes = [&](std::uint16_t record) {
    const std::vector<std::uint8_t> asked = request(record);
    sink.Clear();
    return std::vector<std::pair<const char*, std::vector<std::uint8_t>>>{
        {"short", WithCrc({0x01, 0x15, static_cast<std::uint8_t>(record >> 8),
                           static_cast<std::uint8_t>(record)})},
        {"header", WithCrc({asked.begin(), asked.begin() + 10})},
        {"echo", asked}};
  };
  for (const bool same_record : {true, false}) {
    for (const auto& [name, answer] : shapes(same_record ? 7 : 8)) {
      SCOPED_TRACE(std::string(name) + (same_record ? "" : ", another record"));
      request(7);
      for (std::size_t at = 0; at < answer.size(); at += 64) {
        ReceivePiece({answer.begin() + at, answer.begin() + std::min(at + 64, answer.size())});
      }
      // Each shape is taken as soon as its last byte came, not an inter-byte gap later (a
      // gap per block would add seconds to an image of a few hundred blocks).
      EXPECT_EQ(in_flight.ReplyOk(), same_record ? 1 : 0) << "before the gap";
      parser.ParseReceived(true);  // the gap: the read is complete
      EXPECT_EQ(in_flight.ReplyOk(), same_record ? 1 : 0);
      EXPECT_EQ(rx.RxLength, 0);
    }
  }
  // A whole datagram in each shape, and a stray byte before it.
  for (const auto& [name, answer] : shapes(3)) {
    SCOPED_TRACE(name);
    request(3);
    std::vector<std::uint8_t> read{0xFF};
    read.insert(read.end(), answer.begin(), answer.end());
    Receive(read);
    EXPECT_EQ(in_flight.ReplyOk(), 1);
  }
}

// A USB serial port delivers a 1029-byte block in 64-byte packets. The block's byte-count
// byte is 0 (1024 modulo 256): it is measured by the request, taken once whole, and not
// before.
TEST_F(ReplyParserTest, AWaveBlockInPiecesIsTakenOnceItsLengthHasCome) {
  Asked(reg::kCh1WaveBlock + 1, 512);
  const auto block = ReadReply(Floats(256, 1.0f));
  ASSERT_EQ(block.size(), reg::ReadReplyBytes(512));
  for (std::size_t at = 0; at < block.size(); at += 64) {
    EXPECT_EQ(in_flight.ReplyOk(), 0) << at;
    ReceivePiece({block.begin() + at, block.begin() + std::min(at + 64, block.size())});
  }
  EXPECT_EQ(in_flight.ReplyOk(), 1);
  EXPECT_EQ(rx.RxLength, 0);
  EXPECT_EQ(state.Ch1Wave[256], 1.0f);
  EXPECT_EQ(state.Ch1Wave[511], 256.0f);
  EXPECT_TRUE(in_flight.WaveBlockStored(reg::kCh1WaveBlock + 1));
}

// Stray bytes, a doubled answer, a late answer of another request, and two frames in one
// read, each against the request in flight.
TEST_F(ReplyParserTest, OnlyTheAnswerToTheRequestInFlightIsTaken) {
  const auto echo = WithCrc(Hex("01 06 01 43 00 01"));
  const auto other_echo = WithCrc(Hex("01 06 01 43 00 00"));
  const auto status = StatusReply(0x0005);
  auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool taken;
  } const cases[] = {
      {"stray byte before the echo", join({{0x55}, echo}), true},
      {"stray slave address before the echo", join({{0x01}, echo}), true},
      {"three stray bytes, one of them 01 06", join({{0x01, 0x06, 0x7F}, echo}), true},
      {"the echo of another value", other_echo, false},
      {"a status reply while the write is awaited", status, false},
      {"late status reply, then the echo in the same read", join({status, echo}), true},
      {"the echo twice in one read", join({echo, echo}), true},
      {"a cut-off frame, then the echo", join({{echo.begin(), echo.begin() + 5}, echo}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    builder.Request06H(0x0143, 1);
    ReceivePiece(c.bytes);
    parser.ParseReceived(true);  // the gap after the read
    EXPECT_EQ(in_flight.ReplyOk(), c.taken ? 1 : 0);
    EXPECT_EQ(rx.RxLength, 0);
  }
  EXPECT_EQ(view.status_shown, 0) << "a status reply answers no write";

  // Two status replies of one read while a status read is in flight: both are decoded.
  Asked(reg::kStatusBlock, reg::kStatusBlockCount);
  ReceivePiece(join({StatusReply(0x0001), StatusReply(0x0002)}));
  EXPECT_EQ(view.status_shown, 2);
  EXPECT_EQ(state.DioWords[0], 0x0002);
}

TEST_F(ReplyParserTest, AWavePushStaysInsideItsFrameAndItsBuffer) {
  auto push = [](std::uint8_t channel, std::uint32_t start, std::uint16_t count,
                 std::size_t singles) {
    std::vector<std::uint8_t> frame{0x01, 0x61, channel};
    for (int shift = 24; shift >= 0; shift -= 8)
      frame.push_back(static_cast<std::uint8_t>(start >> shift));
    frame.push_back(static_cast<std::uint8_t>(count >> 8));
    frame.push_back(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < singles; ++i) PutFloat(frame, 7.0f + static_cast<float>(i));
    return WithCrc(frame);
  };
  // Near the end of the buffer: only the samples that fit are stored.
  Receive(push(0, reg::kWaveBufferSamples - 4, 10, 10));
  EXPECT_EQ(state.Ch1Wave[reg::kWaveBufferSamples - 4], 7.0f);
  EXPECT_EQ(state.Ch1Wave[reg::kWaveBufferSamples - 1], 10.0f);
  // A count larger than the frame holds (taken whole by its CRC): only what is there.
  Receive(push(1, 100, 50, 2));
  EXPECT_EQ(state.Ch2Wave[101], 8.0f);
  EXPECT_EQ(state.Ch2Wave[102], 0.0f);
  // Start beyond the buffer, or another channel: nothing.
  Receive(push(0, reg::kWaveBufferSamples, 1, 1));
  Receive(push(2, 0, 1, 1));
  EXPECT_EQ(state.Ch1Wave[0], 0.0f);
  EXPECT_EQ(in_flight.ReplyOk(), 0);  // a push is no answer
  EXPECT_EQ(rx.RxLength, 0);
  // Into a buffer a capture's hand-over left unsized: it takes its whole size.
  state.Ch2Wave.clear();
  Receive(push(1, 300, 2, 2));
  ASSERT_EQ(state.Ch2Wave.size(), reg::kWaveBufferSamples);
  EXPECT_EQ(state.Ch2Wave[301], 8.0f);
}

// An exception answers its request at once: logged in both logs, the cause kept for the
// diagnostic log, ReplyOk left clear. One for another function is no answer.
TEST_F(ReplyParserTest, AnExceptionToTheRequestInFlightEndsItAndIsLogged) {
  struct Case {
    std::function<void(RequestBuilder&)> request;
    std::vector<std::uint8_t> reply;
    bool failed;
  };
  const std::uint16_t words[1] = {1};
  const Case cases[] = {
      {[](RequestBuilder& b) { b.Request06H(0xBFFF, 1); }, WithCrc({0x01, 0x86, 0x02}), true},
      {[](RequestBuilder& b) { b.Request03H(0xC000, 232); }, WithCrc({0x01, 0x83, 0x02}), true},
      {[&](RequestBuilder& b) { b.Request10H(0xC000, 1, words); }, WithCrc({0x01, 0x90, 0x04}),
       true},
      {[](RequestBuilder& b) { b.Request06H(0xBFFF, 1); }, WithCrc({0x01, 0x83, 0x02}), false},
  };
  for (const auto& c : cases) {
    c.request(builder);
    Receive(c.reply);
    EXPECT_EQ(in_flight.ReplyFailed(), c.failed) << int{c.reply[1]};
    EXPECT_EQ(in_flight.ReplyOk(), 0);
  }
  const std::vector<std::string> lines{"执行异常 0x86", "执行异常 0x83", "执行异常 0x90"};
  EXPECT_EQ(view.calib_lines, lines);
  EXPECT_EQ(view.system_lines, lines);
  EXPECT_EQ(view.diagnostics.size(), 3u);
  builder.Request06H(0xBFFF, 1);
  EXPECT_FALSE(in_flight.ReplyFailed()) << "the next request starts clear";
}

TEST_F(ReplyParserTest, WriteEchoesConfirmCalibrationRegistersOnly) {
  builder.Request06H(0x0084, 5);
  Receive(WithCrc(Hex("01 06 00 84 00 05")));
  builder.Request06H(0xBFFF, 1);
  Receive(WithCrc(Hex("01 06 BF FF 00 01")));
  const std::uint16_t words[4] = {};
  builder.Request10H(0xC0E4, 4, words);
  Receive(WithCrc(Hex("01 10 C0 E4 00 04")));
  EXPECT_EQ(view.calib_lines, (std::vector<std::string>{"写入成功. 06H指令, 寄存器0xBFFF = 0x0001",
                                                        "写入成功. 10H指令, 寄存器0xC0E4"}));
  EXPECT_EQ(in_flight.ReplyOk(), 1);
  EXPECT_EQ(rx.RxLength, 0);
}

TEST_F(ReplyParserTest, APartialFrameWaitsForTheGapAndWhatCannotBeOneIsDropped) {
  const auto echo = WithCrc(Hex("01 06 BF FF 00 00"));
  builder.Request06H(0xBFFF, 0);
  ReceivePiece({echo.begin(), echo.begin() + 4});
  EXPECT_EQ(rx.RxLength, 4);
  EXPECT_EQ(in_flight.ReplyOk(), 0);
  ReceivePiece({echo.begin() + 4, echo.end()});
  EXPECT_EQ(rx.RxLength, 0);
  EXPECT_EQ(in_flight.ReplyOk(), 1);

  // A block cut short: kept until the gap, then dropped; nothing stored.
  Asked(reg::kCh1WaveBlock, 512);
  const auto block = ReadReply(Floats(256, 1.0f));
  ReceivePiece({block.begin(), block.begin() + 500});
  EXPECT_EQ(rx.RxLength, 500);
  parser.ParseReceived(true);
  EXPECT_EQ(rx.RxLength, 0);
  EXPECT_EQ(in_flight.ReplyOk(), 0);
  EXPECT_EQ(state.Ch1Wave[0], 0.0f);

  // Bytes that do not start with the slave address are dropped, one at a time.
  ReceivePiece(Hex("02 06 00 01 00 01 00 00"));
  EXPECT_EQ(rx.RxLength, 0);
}

// Bytes FindFrame would wait on for ever (an unknown function, or a length beyond the
// buffer) are dropped, so the replies that follow them are still taken.
TEST_F(ReplyParserTest, BytesThatCanNeverBecomeAFrameDoNotBlockTheReplyAfterThem) {
  const std::vector<std::vector<std::uint8_t>> stuck = {
      Hex("01 07 00 01 00 01 00 00 00"),                    // no such function
      Hex("01 61 00 00 00 00 00 FF FF 00 00 00"),           // a push longer than the buffer
      Hex("01 64 00 00 00 00 00 00 00 00 00 01 00 00 00"),  // a block of 65536 bytes
      Hex("01 06 BF FF 00 01 5D EE 02 03"),                 // an echo followed by two stray bytes
  };
  for (const auto& bytes : stuck) {
    SCOPED_TRACE(testing::HexHead(bytes, 16));
    // Not intact as a whole: taken by the stream scan.
    ASSERT_FALSE(CrcOk(bytes.data(), bytes.size()));
    builder.Request06H(0xBFFF, 0);
    Receive(bytes);
    EXPECT_EQ(rx.RxLength, 0);
    Receive(WithCrc(Hex("01 06 BF FF 00 00")));
    EXPECT_EQ(in_flight.ReplyOk(), 1);
    EXPECT_EQ(rx.RxLength, 0);
  }
}

TEST_F(ReplyParserTest, SearchRepliesAreStoredPlainOrMacPrefixedUpTo200) {
  testing::ScriptedPeer peer;
  builder.Broadcast03H(kAllInstruments, 0xFF00, 21);
  Receive(peer.IdentityReply(0));
  ASSERT_EQ(state.DeviceCount, 1);
  const DeviceRecord& first = state.DeviceTable[0];
  EXPECT_EQ(first.CpuID[0], 0xA0);
  EXPECT_EQ(first.CpuID[11], 0xAB);
  EXPECT_EQ(first.HardVer, 0x0100);
  EXPECT_EQ(first.SoftVer, 0x0123);
  EXPECT_EQ(first.Mac, (std::array<std::uint8_t, 6>{0x00, 0x11, 0x22, 0x33, 0x44, 0x00}));
  EXPECT_EQ(first.LocalIP, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
  EXPECT_EQ(first.NetMask, (std::array<std::uint8_t, 4>{255, 255, 255, 0}));
  EXPECT_EQ(first.GateWay, (std::array<std::uint8_t, 4>{127, 0, 0, 254}));
  EXPECT_EQ(first.LocalPort, 30010);
  EXPECT_EQ(first.SysIP, (std::array<std::uint8_t, 4>{127, 0, 0, 100}));
  EXPECT_EQ(first.SysPort, 30000);

  // Two MAC-prefixed answers in one datagram, one of them corrupted in the middle.
  peer.mac_prefix_search = true;
  auto records = peer.IdentityReply(1);
  auto bad = peer.IdentityReply(2);
  bad[30] ^= 1;
  records.insert(records.end(), bad.begin(), bad.end());
  const auto good = peer.IdentityReply(3);
  records.insert(records.end(), good.begin(), good.end());
  Receive(records);
  EXPECT_EQ(state.DeviceCount, 3);
  EXPECT_EQ(state.DeviceTable[2].Mac[5], 3);
  EXPECT_EQ(view.search_shown, 3);
  EXPECT_EQ(rx.RxLength, 0);

  state.DeviceCount = kDeviceTableSize;
  Receive(peer.IdentityReply(4));
  EXPECT_EQ(state.DeviceCount, kDeviceTableSize);
  EXPECT_EQ(view.search_shown, 3);
}

TEST_F(ReplyParserTest, CalibrationBlockIsDecodedAndListed) {
  Asked(0xC000, 232);
  std::vector<std::uint8_t> data;
  PutFloat(data, 1.5f);
  data.resize(464);
  Receive(ReadReply(data));
  EXPECT_EQ(state.Calib.CH1[0][0].x, 1.5f);
  EXPECT_EQ(view.calib_lines.size(), 38u);
}

TEST_F(ReplyParserTest, AnErrorWhileParsingIsReportedAndKeepsTheBytes) {
  struct ThrowingView : FakeView {
    void ShowStatus(const DeviceStatus&) override { throw std::runtime_error("view failed"); }
  } throwing;
  ReplyParser failing(in_flight, state, throwing, rx);
  Asked(0x0008, 24);
  const auto reply = StatusReply(1);
  rx.Append(reply.data(), reply.size());
  failing.ParseReceived();
  EXPECT_EQ(throwing.system_lines, std::vector<std::string>{"分析数据异常"});
  EXPECT_EQ(rx.RxLength, static_cast<int>(reply.size()));
}

TEST_F(ReplyParserTest, ShortFramesTakenWholeAreNeverReadPastTheirEnd) {
  // Frames that pass the CRC but are shorter than their kind: heap copies of exact size
  // so that a read past the end would show under the sanitizers.
  const std::vector<std::vector<std::uint8_t>> frames = {
      WithCrc({0x01, 0x03, 48}), WithCrc({0x01, 0x06, 0xBF}), WithCrc({0x01, 0x10}),
      WithCrc({0x01, 0x61, 0x00, 0x00})};
  for (const std::uint16_t r : {std::uint16_t{0x0008}, std::uint16_t{0x0040}, std::uint16_t{0xC000},
                                std::uint16_t{0x2000}}) {
    builder.Request03H(r, 512);
    for (const auto& f : frames) {
      std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[f.size()]);
      std::copy(f.begin(), f.end(), copy.get());
      parser.DispatchFrame(copy.get(), f.size());
      parser.DispatchReply(copy.get(), f.size());
    }
  }
  EXPECT_EQ(view.status_shown + view.raw_shown, 0);
  EXPECT_TRUE(view.calib_lines.empty());
}

}  // namespace
}  // namespace velmax
