// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's registers and replies, sent and judged with the host's own frame code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/register_map.h"
#include "sim_bench.h"

namespace norvane::testing {
namespace {

namespace reg = velmax::reg;

// A reply is usable by the host when it is one intact frame that its frame finder cuts out.
void ExpectHostTakes(const std::vector<std::uint8_t>& reply) {
  ASSERT_FALSE(reply.empty());
  EXPECT_TRUE(velmax::CrcOk(reply.data(), reply.size()));
  EXPECT_EQ(velmax::FindFrame(reply.data(), reply.size()), static_cast<int>(reply.size()));
}

TEST(SimInstrument, AnswersExceptionCode02ForRegistersItDoesNotHave) {
  SimBench sim;
  const std::uint16_t words[2] = {1, 2};
  const std::uint16_t coils[1] = {1};
  struct Case {
    const char* what;
    std::function<void()> send;
    std::uint8_t function;
  } cases[] = {
      {"03H of an unknown register", [&] { sim.host.Request03H(0x3000, 1); }, 0x83},
      {"03H running past a block", [&] { sim.host.Request03H(reg::kStatusBlock, 25); }, 0x83},
      {"03H past the identity block", [&] { sim.host.Request03H(reg::kIdentityBlock, 22); }, 0x83},
      {"06H of a read-only register", [&] { sim.host.Request06H(reg::kStatusBlock, 1); }, 0x86},
      {"06H of an unknown register", [&] { sim.host.Request06H(0x1234, 1); }, 0x86},
      {"10H partly unknown", [&] { sim.host.Request10H(reg::kTvccMv, 2, words); }, 0x90},
      {"0FH past coil 9", [&] { sim.host.Request0FH(9, 2, coils); }, 0x8F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.send();
    const std::vector<std::uint8_t> expected = WithCrc({0x01, c.function, 0x02});
    EXPECT_EQ(sim.link.reply, expected);
    ExpectHostTakes(sim.link.reply);
  }
}

TEST(SimInstrument, StaysSilentOnDamagedFramesAndRefusesUnknownFunctions) {
  SimBench sim;
  std::vector<std::uint8_t> frame = WithCrc({0x01, 0x03, 0x00, 0x08, 0x00, 0x18});
  frame[3] ^= 0x01;
  EXPECT_TRUE(sim.instrument.HandleFrame(frame.data(), frame.size()).empty());
  const std::vector<std::uint8_t> other_slave = WithCrc({0x02, 0x03, 0x00, 0x08, 0x00, 0x18});
  EXPECT_TRUE(sim.instrument.HandleFrame(other_slave.data(), other_slave.size()).empty());
  const std::vector<std::uint8_t> unknown = WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x00});
  EXPECT_EQ(sim.instrument.HandleFrame(unknown.data(), unknown.size()),
            WithCrc({0x01, 0xAB, 0x01}));
}

TEST(SimInstrument, WriteRepliesHaveTheShapesTheHostExpects) {
  SimBench sim;
  sim.host.Request06H(0x0143, 1);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x06, 0x01, 0x43, 0x00, 0x01}));

  // 128 registers: the byte-count byte is 0, the echo gives address and count.
  std::vector<std::uint16_t> calib(128, 0x1234);
  sim.host.Request10H(reg::kCalibBlock, 128, calib.data());
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x10, 0xC0, 0x00, 0x00, 0x80}));
  ExpectHostTakes(sim.link.reply);

  const std::uint16_t coils[2] = {0x05, 0x02};
  sim.host.Request0FH(0, 10, coils);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x0F, 0x00, 0x00, 0x00, 0x0A}));
  ExpectHostTakes(sim.link.reply);
  EXPECT_EQ(sim.instrument.Coils(), 0x0205);
}

TEST(SimInstrument, StatusBlockFollowsTheDigitalLinesCoilsAndTvcc) {
  SimBench sim;
  sim.host.Request06H(reg::kDioSetting0 + 0, 1);
  sim.host.Request06H(reg::kDioSetting0 + 9, 1);
  const std::uint16_t coils[1] = {0x06};
  sim.host.Request0FH(0, 3, coils);
  sim.host.Request06H(reg::kTvccMv, 1800);

  sim.host.Request03H(reg::kStatusBlock, reg::kStatusBlockCount);
  const std::vector<std::uint8_t>& reply = sim.link.reply;
  ASSERT_EQ(reply.size(), 53u);
  EXPECT_EQ(reply[2], 48);
  ExpectHostTakes(reply);
  EXPECT_EQ(velmax::ReadU16BE(reply.data() + 3), 0x0201);                     // D0 and D9
  EXPECT_EQ(velmax::ReadU16BE(reply.data() + 7), 0x0006);                     // Y1 and Y2
  EXPECT_NEAR(velmax::ReadFloatBE(reply.data() + 3 + 8 + 4 * 4), 1.8, 0.01);  // TVCC voltage

  sim.host.Request03H(reg::kRawReadings, reg::kRawReadingsCount);
  ASSERT_EQ(sim.link.reply.size(), 41u);
  EXPECT_EQ(sim.link.reply[2], 36);
}

TEST(SimInstrument, CalibrationBlockIsOneReplyOf469BytesAndCanBeInitialised) {
  SimBench sim;
  std::vector<std::uint16_t> point = {0x4000, 0x0000, 0x4040, 0x0000};  // 2.0, 3.0
  sim.host.Request10H(reg::kCalibBlock + 0x90, 4, point.data());
  sim.host.Request03H(reg::kCalibBlock, reg::kCalibBlockCount);
  ASSERT_EQ(sim.link.reply.size(), 469u);
  EXPECT_EQ(sim.link.reply[2], 0xD0);
  EXPECT_TRUE(velmax::CrcOk(sim.link.reply.data(), 469));
  EXPECT_FLOAT_EQ(velmax::ReadFloatBE(sim.link.reply.data() + 3 + 2 * 0x90), 2.0f);

  sim.host.Request06H(reg::kCalibSwitch, reg::kCalibSwitchInitialise);
  // LoadCurr1 point 3 of the theoretical values: two thirds of 120 mA.
  EXPECT_NEAR(sim.ReadFloat(reg::kCalibBlock + 0x92), 80.0f, 1e-3);
  // CH1 range 1 spans the range's full scale.
  EXPECT_FLOAT_EQ(sim.ReadFloat(reg::kCalibBlock + 2), -13.8f);
  EXPECT_FLOAT_EQ(sim.ReadFloat(reg::kCalibBlock + 6), 13.8f);
}

// Samples of a capture as the host reads them: S / 256 blocks of 512 registers.
std::vector<float> ReadCapture(SimBench& sim, std::uint16_t base, std::uint32_t samples) {
  std::vector<float> wave;
  for (std::uint16_t block = 0; block < samples / 256; ++block) {
    sim.host.Request03H(base + block, 512);
    EXPECT_EQ(sim.link.reply.size(), 1029u);
    EXPECT_EQ(sim.link.reply[2], 0);
    EXPECT_TRUE(velmax::CrcOk(sim.link.reply.data(), sim.link.reply.size()));
    for (int i = 0; i < 256; ++i)
      wave.push_back(velmax::ReadFloatBE(sim.link.reply.data() + 3 + 4 * i));
  }
  return wave;
}

TEST(SimInstrument, CaptureShowsTheGeneratorOnCh1AndTheTestSignalOnCh2WithinTheRange) {
  SimBench sim;
  // Sine 1 kHz from -5 V to 5 V, sampled at 100 kHz (index 9), 2K samples (index 1).
  const std::uint16_t generator[10] = {
      1, 1, static_cast<std::uint16_t>(-5000), 5000, 0, 1000, 50, 0, 0, 1};
  sim.host.Request10H(reg::kGeneratorBlock, 10, generator);
  sim.host.Request06H(reg::kSampleRate, 9);
  sim.host.Request06H(reg::kCaptureDepth, 1);
  sim.host.Request06H(reg::kCh2Range, 7);  // +-100 mV: the 2 V test signal saturates
  sim.host.Request06H(reg::kStartReadout, 1);
  const std::vector<float> ch1 = ReadCapture(sim, reg::kCh1WaveBlock, 2048);
  const std::vector<float> ch2 = ReadCapture(sim, reg::kCh2WaveBlock, 2048);
  const auto [low, high] = std::minmax_element(ch1.begin(), ch1.end());
  EXPECT_NEAR(*low, -5.0, 0.2);
  EXPECT_NEAR(*high, 5.0, 0.2);
  // 100 samples per period: the value repeats after one period.
  EXPECT_NEAR(ch1[300], ch1[400], 0.2);
  for (float v : ch2) ASSERT_LE(std::fabs(v), 0.1f + 1e-6f);

  // Range +-1.6 V clips the generator; the DC output replaces it once the generator stops.
  sim.host.Request06H(reg::kCh1Range, 3);
  sim.host.Request06H(reg::kStartReadout, 1);
  for (float v : ReadCapture(sim, reg::kCh1WaveBlock, 1024)) ASSERT_LE(std::fabs(v), 1.6f + 1e-6f);
  const std::uint16_t stop[10] = {1, 1, static_cast<std::uint16_t>(-5000), 5000, 0, 1000, 50, 0,
                                  0, 0};
  sim.host.Request10H(reg::kGeneratorBlock, 10, stop);
  sim.host.Request06H(reg::kDacVoltMv, static_cast<std::uint16_t>(-1200));
  sim.host.Request06H(reg::kStartReadout, 1);
  for (float v : ReadCapture(sim, reg::kCh1WaveBlock, 1024)) ASSERT_NEAR(v, -1.2, 0.01);
}

// What the acquisition block asks: channel enables, the run word, a single-trigger capture
// taken once per start, and CH1 in milliamperes in the high-side current mode.
TEST(SimInstrument, CapturesHonourTheAcquisitionBlock) {
  SimBench sim;
  sim.host.Request06H(reg::kDacVoltMv, 1500);  // 15 mA through the 100-ohm sense
  // mode, couplings, ranges, 0, 0, rate, depth, level, position, trigger mode, channel, edge,
  // enables, run
  std::uint16_t block[16] = {0, 1, 1, 0, 0, 0, 0, 12, 0, 32767, 50, 0, 0, 0, 1, 1};
  sim.host.Request10H(reg::kAcquisitionBlock, 16, block);
  sim.host.Request06H(reg::kStartReadout, 1);
  for (float v : ReadCapture(sim, reg::kCh1WaveBlock, 1024)) ASSERT_NEAR(v, 1.5, 0.1);
  for (float v : ReadCapture(sim, reg::kCh2WaveBlock, 1024)) ASSERT_EQ(v, 0.0f);  // CH2 off
  EXPECT_EQ(sim.instrument.Captures(), 1u);

  block[0] = 1;   // high-side current
  block[14] = 3;  // both channels
  sim.host.Request10H(reg::kAcquisitionBlock, 16, block);
  sim.host.Request06H(reg::kStartReadout, 1);
  for (float v : ReadCapture(sim, reg::kCh1WaveBlock, 1024)) ASSERT_NEAR(v, 15.0, 0.5);
  const std::vector<float> ch2 = ReadCapture(sim, reg::kCh2WaveBlock, 1024);
  EXPECT_NEAR(*std::max_element(ch2.begin(), ch2.end()), 2.0, 0.1);  // still volts
  sim.host.Request06H(reg::kCurrentRange, 1);  // "1.2A": the same current, coarser noise
  sim.host.Request06H(reg::kStartReadout, 1);
  for (float v : ReadCapture(sim, reg::kCh1WaveBlock, 256)) ASSERT_NEAR(v, 15.0, 4.0);

  // Stopped: read-outs serve the last capture again.
  sim.host.Request06H(reg::kAcquisitionRun, 0);
  sim.clock.Advance(7);
  sim.host.Request06H(reg::kStartReadout, 1);
  EXPECT_EQ(sim.instrument.Captures(), 3u);

  // Single trigger: the start takes one capture, later read-outs serve it unchanged, and the
  // next start (the block ends with run = 1) takes one more.
  block[0] = 0;
  block[11] = 2;
  sim.host.Request10H(reg::kAcquisitionBlock, 16, block);
  sim.host.Request06H(reg::kStartReadout, 1);
  const std::vector<float> single = ReadCapture(sim, reg::kCh2WaveBlock, 1024);
  for (int i = 0; i < 3; ++i) {
    sim.clock.Advance(3);
    sim.host.Request06H(reg::kStartReadout, 1);
  }
  EXPECT_EQ(ReadCapture(sim, reg::kCh2WaveBlock, 1024), single);
  EXPECT_EQ(sim.instrument.Captures(), 4u);
  sim.host.Request10H(reg::kAcquisitionBlock, 16, block);
  sim.host.Request06H(reg::kStartReadout, 1);
  EXPECT_EQ(sim.instrument.Captures(), 5u);
}

TEST(SimInstrument, ClockKeepsTimeFromWhatWasWritten) {
  SimBench sim;
  const std::uint16_t now[6] = {2024, 2, 28, 23, 59, 58};
  sim.host.Request10H(reg::kClock, 6, now);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x10, 0x01, 0x80, 0x00, 0x06}));
  sim.clock.Advance(2500);
  EXPECT_EQ(sim.Read(reg::kClock, 6), (std::vector<std::uint16_t>{2024, 2, 29, 0, 0, 0}));
  const std::uint16_t impossible[6] = {2023, 2, 29, 0, 0, 0};
  sim.host.Request10H(reg::kClock, 6, impossible);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x90, 0x03}));
}

TEST(SimInstrument, IdentityAnswersBroadcastsForItsOwnMacOrAllAndNeverChangesItsAddress) {
  InstrumentConfig config = TestConfig();
  config.bound_address = {127, 0, 0, 1};
  config.port = 40123;
  SimBench sim(config);
  const velmax::MacAddress own = {0x02, 0x4E, 0x56, 0x00, 0x00, 0x01};
  const velmax::MacAddress other = {0x02, 0x4E, 0x56, 0x00, 0x00, 0x02};

  sim.host.Broadcast03H(velmax::kAllInstruments, reg::kIdentityBlock, reg::kIdentityBlockCount);
  ASSERT_EQ(sim.link.reply.size(), 53u);
  EXPECT_TRUE(std::equal(own.begin(), own.end(), sim.link.reply.begin()));
  const std::uint8_t* frame = sim.link.reply.data() + 6;
  EXPECT_TRUE(velmax::CrcOk(frame, 47));
  EXPECT_EQ(frame[2], 42);
  EXPECT_TRUE(std::equal(own.begin(), own.end(), frame + 3 + 16));  // MAC field
  EXPECT_EQ(std::vector<std::uint8_t>(frame + 3 + 22, frame + 3 + 26),
            (std::vector<std::uint8_t>{127, 0, 0, 1}));
  EXPECT_EQ(velmax::ReadU16BE(frame + 3 + 34), 40123);

  sim.host.Broadcast03H(own, reg::kIdentityBlock, reg::kIdentityBlockCount);
  EXPECT_EQ(sim.link.reply.size(), 53u);
  sim.host.Broadcast03H(other, reg::kIdentityBlock, reg::kIdentityBlockCount);
  EXPECT_TRUE(sim.link.reply.empty());

  // New settings: everything is reported as written except the address it is bound to.
  const std::uint16_t settings[10] = {0xC0A8, 0x01D3, 0xFFFF, 0xFF00, 0xC0A8,
                                      0x0101, 30011,  0xC0A8, 0x0164, 30000};
  sim.host.Broadcast10H(own, reg::kNetworkSettings, 10, settings);
  EXPECT_EQ(sim.link.reply.size(), 14u);
  const std::vector<std::uint16_t> block = sim.Read(reg::kIdentityBlock, 21);
  ASSERT_EQ(block.size(), 21u);
  EXPECT_EQ(block[11], 0x7F00);
  EXPECT_EQ(block[12], 0x0001);
  EXPECT_EQ(std::vector<std::uint16_t>(block.begin() + 13, block.end()),
            std::vector<std::uint16_t>(settings + 2, settings + 10));
}

TEST(SimInstrument, AcknowledgementsOfItsOwnFunctionsAreFramesTheHostAccepts) {
  SimBench sim;
  const std::uint8_t text[] = "x = 1";
  sim.host.Request65H(text, 5);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x65, 0x00}));
  ExpectHostTakes(sim.link.reply);

  sim.host.Request64H(5, 0, 5, text);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x64, 0x00}));
  ExpectHostTakes(sim.link.reply);

  sim.host.Request06H(reg::kReset, reg::kEnterBootLoader);
  const std::uint16_t description[5] = {0, 0x0802, 0, 0, 600};
  sim.host.Request10H(reg::kImageDescription, 5, description);
  sim.host.Request06H(reg::kEraseSector, 0);
  std::vector<std::uint8_t> image(512, 0xA5);
  sim.host.Request15H(reg::kFirmwareLengthByte, 1, 512, 88, image.data());
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x15, 0x00, 0x01}));
  // No length rule of the host covers 15H: it takes the reply by its whole-buffer check.
  EXPECT_TRUE(velmax::CrcOk(sim.link.reply.data(), sim.link.reply.size()));
  EXPECT_EQ(velmax::FindFrame(sim.link.reply.data(), sim.link.reply.size()), 0);
}

}  // namespace
}  // namespace norvane::testing
