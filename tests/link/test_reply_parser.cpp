// SPDX-License-Identifier: GPL-3.0-or-later
// The reply decoder: cutting RxBuffer into frames, the dispatch by function code, the 03H
// decode by the register of the last request, and the bounds of every decode.
#include <gtest/gtest.h>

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
  // Puts bytes into RxBuffer as one read and parses them.
  void Receive(const std::vector<std::uint8_t>& bytes) {
    rx.Append(bytes.data(), bytes.size());
    parser.ParseReceived();
  }
  // As if the engine had just asked for count registers at reg.
  void Asked(std::uint16_t reg, std::uint16_t count) {
    builder.Request03H(reg, count);
    ASSERT_EQ(builder.ReplyOk(), 0);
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
  RequestBuilder builder{sink};
  DeviceState state;
  FakeView view;
  RxBuffer rx;
  ReplyParser parser{builder, state, view, rx};
};

TEST_F(ReplyParserTest, StatusReplyFillsDioWordsAndReadings) {
  Asked(0x0008, 24);
  Receive(StatusReply(0x0201));
  EXPECT_EQ(rx.RxLength, 0);
  EXPECT_EQ(builder.ReplyOk(), 1);
  EXPECT_EQ(state.DioWords, (std::array<std::uint16_t, 4>{0x0201, 0x0011, 0x0202, 0x0033}));
  EXPECT_FLOAT_EQ(state.Readings[0], 3.3f);
  EXPECT_FLOAT_EQ(state.Readings[9], 12.3f);
  EXPECT_EQ(view.status_shown, 1);
}

TEST_F(ReplyParserTest, RepliesOfTheWrongSizeAreNotDecodedYetCountAsAnswered) {
  struct Case {
    const char* name;
    std::uint16_t reg, count;
    std::vector<std::uint8_t> reply;
  } const cases[] = {
      {"status with byte count 46", 0x0008, 24, StatusReply(0x0201, 46)},
      {"raw readings with 32 bytes", 0x0040, 18, ReadReply(Floats(8, 1.0f))},
      {"calibration block with byte count 0xD2", 0xC000, 232,
       ReadReply(std::vector<std::uint8_t>(466))},
      {"identity block of 40 bytes", 0xFF00, 21, ReadReply(std::vector<std::uint8_t>(40))},
      {"wave block with byte count 4", 0x2000, 512, ReadReply(Floats(1, 9.0f))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Asked(c.reg, c.count);
    Receive(c.reply);
    EXPECT_EQ(builder.ReplyOk(), 1);
    EXPECT_EQ(rx.RxLength, 0);
  }
  EXPECT_EQ(state.DioWords[0], 0);
  EXPECT_EQ(state.RawReadings[0], 0.0f);
  EXPECT_EQ(state.Ch1Wave[0], 0.0f);
  EXPECT_EQ(state.DeviceCount, 0);
  EXPECT_EQ(view.status_shown + view.raw_shown + view.search_shown, 0);
  EXPECT_TRUE(view.calib_lines.empty());
  EXPECT_FALSE(builder.WaveBlockStored(0x2000));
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
  EXPECT_TRUE(builder.WaveBlockStored(0x2003));
  EXPECT_EQ(builder.ReplyOk(), 1);

  Asked(0x4001, 512);
  Receive(ReadReply(Floats(256, 5000.0f)));
  EXPECT_EQ(state.Ch2Wave[256], 5000.0f);
  EXPECT_EQ(state.Ch2Wave[511], 5255.0f);
  EXPECT_TRUE(builder.WaveBlockStored(0x4001));
}

TEST_F(ReplyParserTest, AShortWaveReplyStoresOnlyTheSamplesItHolds) {
  Asked(0x2001, 512);
  // 64 singles: 256 data bytes, so the byte-count byte reads 0 like a full block's.
  Receive(ReadReply(Floats(64, 1.0f)));
  EXPECT_EQ(builder.ReplyOk(), 1);
  EXPECT_EQ(state.Ch1Wave[256], 1.0f);
  EXPECT_EQ(state.Ch1Wave[319], 64.0f);
  EXPECT_EQ(state.Ch1Wave[320], 0.0f);
  EXPECT_FALSE(builder.WaveBlockStored(0x2001));  // the engine does not count it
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
  EXPECT_EQ(builder.ReplyOk(), 0);  // a push is no answer
  EXPECT_EQ(rx.RxLength, 0);
}

TEST_F(ReplyParserTest, ExceptionRepliesAreLoggedAndLeaveReplyOkClear) {
  builder.Request06H(0xBFFF, 1);
  Receive(WithCrc({0x01, 0x86, 0x02}));
  Receive(WithCrc({0x01, 0x83, 0x02}));
  Receive(WithCrc({0x01, 0x90, 0x04}));
  Receive(WithCrc({0x01, 0x8F, 0x02}));  // dropped silently
  EXPECT_EQ(view.calib_lines,
            (std::vector<std::string>{"执行异常 0x86", "执行异常 0x83", "执行异常 0x90"}));
  EXPECT_EQ(builder.ReplyOk(), 0);
}

TEST_F(ReplyParserTest, WriteEchoesConfirmCalibrationRegistersOnly) {
  builder.Request06H(0x0084, 5);
  Receive(WithCrc(Hex("01 06 00 84 00 05")));
  // Two echoes in one read: both dispatched by the stream scan.
  auto two = WithCrc(Hex("01 06 BF FF 00 01"));
  const auto second = WithCrc(Hex("01 06 00 84 00 05"));
  two.insert(two.end(), second.begin(), second.end());
  Receive(two);
  Receive(WithCrc(Hex("01 10 C0 E4 00 04")));
  EXPECT_EQ(view.calib_lines, (std::vector<std::string>{"写入成功. 06H指令, 寄存器0xBFFF = 0x0001",
                                                        "写入成功. 10H指令, 寄存器0xC0E4"}));
  EXPECT_EQ(builder.ReplyOk(), 1);
  EXPECT_EQ(rx.RxLength, 0);
}

TEST_F(ReplyParserTest, StreamScanKeepsAPartialFrameAndDropsWhatCannotBeOne) {
  const auto echo = WithCrc(Hex("01 06 BF FF 00 00"));
  builder.Request06H(0xBFFF, 0);
  Receive({echo.begin(), echo.begin() + 4});
  EXPECT_EQ(rx.RxLength, 4);
  EXPECT_EQ(builder.ReplyOk(), 0);
  Receive({echo.begin() + 4, echo.end()});
  EXPECT_EQ(rx.RxLength, 0);
  EXPECT_EQ(builder.ReplyOk(), 1);

  // A wave block split in two reads: the first piece cannot be cut out and is dropped.
  Asked(0x2000, 512);
  const auto block = ReadReply(Floats(256, 1.0f));
  Receive({block.begin(), block.begin() + 500});
  EXPECT_EQ(rx.RxLength, 0);
  Receive({block.begin() + 500, block.end()});
  EXPECT_EQ(rx.RxLength, 0);
  EXPECT_EQ(builder.ReplyOk(), 0);
  EXPECT_EQ(state.Ch1Wave[0], 0.0f);

  // Bytes that do not start with the slave address are dropped whole.
  Receive(Hex("02 06 00 01 00 01 00 00"));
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
    EXPECT_EQ(builder.ReplyOk(), 1);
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
    void ShowStatus(const DeviceState&) override { throw std::runtime_error("view failed"); }
  } throwing;
  ReplyParser failing(builder, state, throwing, rx);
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
