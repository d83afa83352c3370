// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's replies as Velmax's own reply parser decodes them: each reply lands in the
// receive buffer in one piece, as one datagram does, and must set ReplyOk and fill DeviceState.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/register_map.h"
#include "link/device_state.h"
#include "link/reply_parser.h"
#include "link/reply_view.h"
#include "link/rx_buffer.h"
#include "sim_bench.h"

namespace norvane::testing {
namespace {

namespace reg = velmax::reg;

// Runs whole exchanges in one process: the host's builder sends a request, the simulated
// instrument's answer is left in link.reply, and HostOverSim::Parse moves it through the receive
// buffer into the host's ReplyParser. The tests then check ReplyOk, the DeviceState the parser
// filled, and this view, which counts callbacks and keeps text lines. Parse has to follow each
// request whose reply is to be judged.
class CountingView : public velmax::ReplyView {
 public:
  void ShowStatus(const velmax::DeviceStatus&) override { ++status; }
  void ShowRawReadings(const velmax::DeviceStatus&) override { ++raw; }
  void ShowSearchReply(const velmax::DeviceStatus&) override { ++search; }
  void AddCalibLine(const std::string& line) override { calib_lines.push_back(line); }
  void AddSystemLine(const std::string& line) override { system_lines.push_back(line); }
  int status = 0, raw = 0, search = 0;
  std::vector<std::string> calib_lines, system_lines;
};

// Sends with the host's builder, then parses the instrument's reply as the host does.
struct HostOverSim : SimBench {
  // The parser is built from the other members, so it is declared after state, view and rx;
  // in_flight belongs to the SimBench base, which is constructed before them.
  explicit HostOverSim(const InstrumentConfig& config = TestConfig())
      : SimBench(config), parser(in_flight, state, view, rx) {}
  // The ReplyOk the host ends with after one exchange.
  int Parse() {
    rx.Append(link.reply.data(), link.reply.size());
    parser.ParseReceived();
    return in_flight.ReplyOk();
  }
  velmax::DeviceState state;
  CountingView view;
  velmax::RxBuffer rx;
  velmax::ReplyParser parser;
};

TEST(SimHostDecode, StatusRawCalibrationAndWaveRepliesAreDecoded) {
  HostOverSim sim;
  sim.host.Request06H(reg::kDioSetting0 + 3, 1);
  EXPECT_EQ(sim.Parse(), 1);
  sim.host.Request06H(reg::kTvccMv, 2500);
  EXPECT_EQ(sim.Parse(), 1);

  sim.host.Request03H(reg::kStatusBlock, reg::kStatusBlockCount);
  EXPECT_EQ(sim.Parse(), 1);
  EXPECT_EQ(sim.view.status, 1);
  EXPECT_EQ(sim.state.DioWords[0], 0x0008);
  EXPECT_NEAR(sim.state.Readings[4], 2.5, 0.01);

  sim.host.Request03H(reg::kRawReadings, reg::kRawReadingsCount);
  EXPECT_EQ(sim.Parse(), 1);
  EXPECT_EQ(sim.view.raw, 1);
  // Code 65535 stands for 6.6 V, so 2.5 V gives about 24824. The tolerance of 100 codes is about
  // 0.01 V.
  EXPECT_NEAR(sim.state.RawReadings[4], 2.5 / 6.6 * 65535, 100);  // TVCC code by calibration

  sim.host.Request03H(reg::kCalibBlock, reg::kCalibBlockCount);
  EXPECT_EQ(sim.Parse(), 1);
  EXPECT_FLOAT_EQ(sim.state.Calib.CH1[0][0].y, -13.8f);
  // Point 0 is the low end of a range and point 1 the high end, so range 7 of CH2 ends at +100 mV.
  EXPECT_FLOAT_EQ(sim.state.Calib.CH2[7][1].y, 0.1f);
  EXPECT_EQ(sim.state.Calib.Dac10V[3].y, 10000);
  EXPECT_FALSE(sim.view.calib_lines.empty());  // the listing

  sim.host.Request06H(reg::kDacVoltMv, 1500);
  EXPECT_EQ(sim.Parse(), 1);
  sim.host.Request06H(reg::kStartReadout, 1);
  EXPECT_EQ(sim.Parse(), 1);
  // A block of 512 registers is 1024 bytes, or 256 floats, so four blocks fill the 1024 samples of
  // a channel. The block number is added to the base address, which moves by 1 per block and not
  // by 512.
  for (std::uint16_t block = 0; block < 4; ++block) {
    sim.host.Request03H(reg::kCh2WaveBlock + block, 512);
    EXPECT_EQ(sim.Parse(), 1);
    sim.host.Request03H(reg::kCh1WaveBlock + block, 512);
    EXPECT_EQ(sim.Parse(), 1);
  }
  EXPECT_NEAR(sim.state.Ch1Wave[0], 1.5, 0.05);
  // The first and the last sample come from blocks 0 and 3, so both ends of the capture must have
  // landed in their places.
  EXPECT_NEAR(sim.state.Ch1Wave[1023], 1.5, 0.05);
  float ch2_high = 0;
  for (int i = 0; i < 1024; ++i) ch2_high = std::max(ch2_high, sim.state.Ch2Wave[i]);
  EXPECT_NEAR(ch2_high, 2.0, 0.1);
}

TEST(SimHostDecode, SearchReplyBecomesADeviceRecordWithTheBoundAddress) {
  InstrumentConfig config = TestConfig();
  config.bound_address = {127, 0, 0, 1};
  config.port = 41000;
  HostOverSim bound(config);
  bound.host.Broadcast03H(velmax::kAllInstruments, reg::kIdentityBlock, reg::kIdentityBlockCount);
  EXPECT_EQ(bound.Parse(), 1);
  // Stops the test here if no record was made, before entry 0 is read.
  ASSERT_EQ(bound.state.DeviceCount, 1);
  const velmax::DeviceRecord& record = bound.state.DeviceTable[0];
  EXPECT_EQ(record.LocalIP, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
  EXPECT_EQ(record.Mac, bound.instrument.MacAddress());
  EXPECT_EQ(record.LocalPort, 41000);
  EXPECT_EQ(record.HardVer, 0x0100);
}

TEST(SimHostDecode, OwnFunctionsAreAcknowledgedAndRefusalsAreNot) {
  HostOverSim sim;
  const std::string text = "x = 1";
  sim.RunLua(text);
  EXPECT_EQ(sim.Parse(), 1);
  // Total 5, offset 0, length 5: one block carries the whole program.
  sim.host.Request64H(5, 0, 5, reinterpret_cast<const std::uint8_t*>(text.data()));
  EXPECT_EQ(sim.Parse(), 1);
  sim.host.Request06H(reg::kReset, reg::kEnterBootLoader);
  EXPECT_EQ(sim.Parse(), 1);
  // The last word is the image length. Block 0 with 512 bytes is therefore the whole image, while
  // block 5 further down would start at 5 * 512 = 2560, past its end.
  const std::uint16_t description[5] = {0, 0x0802, 0, 0, 512};
  sim.host.Request10H(reg::kImageDescription, 5, description);
  EXPECT_EQ(sim.Parse(), 1);
  sim.host.Request06H(reg::kEraseSector, 0);
  EXPECT_EQ(sim.Parse(), 1);
  std::vector<std::uint8_t> area(512, 0x3C);
  sim.host.Request15H(reg::kFirmwareLengthByte, 0, 512, 512, area.data());
  EXPECT_EQ(sim.Parse(), 1);

  // Refused: an unknown register and a block past the image. ReplyOk stays 0.
  sim.host.Request06H(0x1234, 1);
  EXPECT_EQ(sim.Parse(), 0);
  // 0x86 is function 0x06 with the top bit set, the mark of an exception reply. The parser reports
  // it to the view as a calibration line.
  EXPECT_EQ(sim.view.calib_lines.back(), "执行异常 0x86");
  sim.host.Request15H(reg::kFirmwareLengthByte, 5, 512, 512, area.data());
  EXPECT_EQ(sim.Parse(), 0);
  // A refusal must be consumed like any other reply, or its bytes would stand in front of the next
  // one.
  EXPECT_EQ(sim.rx.RxLength, 0);
}

}  // namespace
}  // namespace norvane::testing
