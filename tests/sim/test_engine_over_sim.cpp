// SPDX-License-Identifier: GPL-3.0-or-later
// The host's command engine and reply parser against the instrument core, cycle by cycle on
// fake clocks: capture read-out with the status poll, Lua download, device search and a
// firmware upgrade each run to their end as the host's user would see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/register_map.h"
#include "link/comm_engine.h"
#include "link/reply_parser.h"
#include "sim_bench.h"
#include "support/engine_fakes.h"

namespace norvane::testing {
namespace {

namespace reg = velmax::reg;

// What the engine sends goes to the instrument; its reply arrives in the next cycle's read.
class SimPeerSink : public velmax::FrameSink {
 public:
  // Keeps a reference, so the instrument must outlive the sink; EngineOverSim ensures this by
  // declaring the instrument first.
  explicit SimPeerSink(Instrument& instrument) : instrument_(instrument) {}
  void SendFrame(const std::uint8_t* bytes, std::size_t n) override { Take(bytes, n); }
  void BroadcastFrame(const std::uint8_t* bytes, std::size_t n) override { Take(bytes, n); }
  std::vector<std::vector<std::uint8_t>> replies;
  // Counts every frame handed over, including those that get no reply.
  std::size_t sent = 0;

 private:
  void Take(const std::uint8_t* bytes, std::size_t n) {
    ++sent;
    // The reply is taken before the pending work runs, so work the frame has deferred cannot alter
    // the answer to that same frame.
    std::vector<std::uint8_t> reply = instrument_.HandleDatagram(bytes, n);
    instrument_.RunPendingWork();
    // An empty reply means the instrument stayed silent. It is not queued, so the engine sees
    // nothing arrive, just as on a real link.
    if (!reply.empty()) replies.push_back(std::move(reply));
  }
  Instrument& instrument_;
};

// Members are built in declaration order and hold references to one another, so each must stay
// below the ones it is given: parser and engine come last.
struct EngineOverSim {
  EngineOverSim()
      : instrument(TestConfig(), sim_clock, &prints, &images),
        sink(instrument),
        builder(sink, in_flight),
        parser(in_flight, state, view, rx),
        engine(builder, in_flight, inputs, outputs, clock, link, state) {
    inputs.comm_port = 0;  // network: every frame is one datagram
  }

  // Feeds at most one queued reply to the parser and then lets the engine take its step. A frame
  // sent in one cycle is therefore answered in the next at the earliest.
  void Cycle() {
    if (!sink.replies.empty()) {
      // Copied out, because erasing the front element would leave a reference to it dangling.
      const std::vector<std::uint8_t> read = sink.replies.front();
      sink.replies.erase(sink.replies.begin());
      rx.Append(read.data(), read.size());
      parser.ParseReceived();
    }
    engine.CommTask();
  }
  // The condition is tested before each cycle, so one that already holds costs no cycle. Both
  // clocks advance by one tick per cycle and stay in step; the limit turns a stalled exchange into
  // a failure instead of a hang.
  bool RunUntil(const std::function<bool()>& done, int max_cycles = 200000) {
    for (int i = 0; i < max_cycles && !done(); ++i) {
      Cycle();
      clock.Advance(1);
      sim_clock.Advance(1);
    }
    // Tested once more, so a condition met in the very last cycle still counts.
    return done();
  }
  bool LuaLine(const std::string& line) const {
    return std::find(outputs.lua_lines.begin(), outputs.lua_lines.end(), line) !=
           outputs.lua_lines.end();
  }

  FakeSimClock sim_clock;
  PrintCollector prints;
  ImageCollector images;
  Instrument instrument;
  SimPeerSink sink;
  velmax::ExchangeInFlight in_flight;
  velmax::RequestBuilder builder;
  velmax::testing::FakeClock clock;
  velmax::testing::FakeInputs inputs;
  velmax::testing::FakeOutputs outputs;
  velmax::testing::FakeLinkControl link;
  velmax::testing::FakeView view;
  velmax::DeviceState state;
  velmax::RxBuffer rx;
  velmax::ReplyParser parser;
  velmax::CommEngine engine;
};

TEST(SimEngine, CaptureReadOutAndStatusPollComplete) {
  EngineOverSim rig;
  rig.engine.PostWrite06H(reg::kCaptureDepth, 2);
  // Waits until nothing is posted and the engine is back at step 0, so that the first write has
  // finished before the next is posted.
  ASSERT_TRUE(
      rig.RunUntil([&] { return !rig.engine.CommandPosted() && rig.engine.CommStep() == 0; }));
  // 2000 mV on the DAC is what reading 0 and CH1 must show as 2.0 V below.
  rig.engine.PostWrite06H(reg::kDacVoltMv, 2000);
  ASSERT_TRUE(
      rig.RunUntil([&] { return !rig.engine.CommandPosted() && rig.engine.CommStep() == 0; }));

  rig.inputs.sample_count = 4096;
  // Automatic reading starts only now, after both writes, so the capture reflects the new depth
  // and voltage.
  rig.inputs.auto_read_wave = true;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.WaveReady() && rig.view.raw_shown > 0; }));
  EXPECT_EQ(rig.view.status_shown, 1);
  EXPECT_NEAR(rig.state.Readings[0], 2.0, 0.01);
  EXPECT_NEAR(rig.state.Readings[4], 3.3, 0.01);
  const velmax::Capture& capture = rig.engine.TakeCapture();
  EXPECT_EQ(capture.sample_count, 4096u);
  // A stride of 511 checks nine samples, from 0 to 4088, spread over the whole read-out.
  for (std::uint32_t i = 0; i < 4096; i += 511) EXPECT_NEAR(capture.ch1[i], 2.0, 0.05) << i;
  // The search stops at the 4096 samples that were read, since the buffer may be longer.
  const auto ch2 = std::minmax_element(capture.ch2.begin(), capture.ch2.begin() + 4096);
  EXPECT_NEAR(*ch2.first, 0.0, 0.1);
  EXPECT_NEAR(*ch2.second, 2.0, 0.1);
}

TEST(SimEngine, LuaDownloadSucceedsAndItsFunctionsRun) {
  EngineOverSim rig;
  std::string program = "--F01=greeting,greet()\r\nfunction greet() print('hello') end\r\n";
  // Pads the program with a Lua comment, which changes its length but not its behaviour. The 5
  // stands for the leading "-- " and the closing CR LF: 61 bytes of code plus 2434 dots plus 5
  // make 2500.
  program += "-- " + std::string(2500 - program.size() - 5, '.') + "\r\n";
  ASSERT_EQ(program.size(), 2500u);
  rig.engine.PostLuaDownload(reinterpret_cast<const std::uint8_t*>(program.data()),
                             static_cast<std::uint32_t>(program.size()));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.LuaLine("下载成功"); }));
  EXPECT_FALSE(rig.LuaLine("通信超时，下载失败"));
  // The whole download takes exactly three frames, so a single repeated frame would fail here.
  EXPECT_EQ(rig.sink.sent, 3u);

  // Calling a function that only the downloaded text defines proves that the program was loaded
  // and run, not merely acknowledged.
  const std::string command = "greet()";
  rig.engine.Immediate65H(reinterpret_cast<const std::uint8_t*>(command.data()),
                          static_cast<std::uint32_t>(command.size()));
  ASSERT_TRUE(rig.RunUntil([&] { return !rig.prints.lines.empty(); }));
  EXPECT_EQ(rig.prints.lines, std::vector<std::string>{"hello\r\n"});
}

TEST(SimEngine, DeviceSearchFindsTheInstrument) {
  EngineOverSim rig;
  rig.engine.PostDeviceSearch();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.state.DeviceCount > 0; }));
  EXPECT_EQ(rig.state.DeviceTable[0].LocalIP, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
  EXPECT_EQ(rig.view.search_shown, 1);
}

TEST(SimEngine, FirmwareUpgradeEndsInSuccessWithTheImageReceived) {
  EngineOverSim rig;
  rig.inputs.comm_port = 2;  // the upgrade runs over USB; the frames are the same
  // One byte more than 128 KiB, so the image does not divide evenly into power-of-two blocks and
  // the last piece is a short one.
  std::vector<std::uint8_t> image(131073);
  // The bytes run 7, 38, 69 and so on, wrapping at 256: index 9 gives 286, stored as 30.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31 + 7);
  rig.builder.Request06H(reg::kReset, reg::kEnterBootLoader);  // "2.进入Boot"
  // One cycle lets the reply to the boot loader request be parsed before the upgrade begins.
  rig.Cycle();
  // The image is handed over before the step is requested, so the upgrade has its data from its
  // first cycle.
  rig.engine.SetUpgradeImage(image);
  rig.engine.RequestCommStep(2000);
  ASSERT_TRUE(rig.RunUntil([&] {
    return std::find(rig.outputs.upgrade_labels.begin(), rig.outputs.upgrade_labels.end(),
                     "5.升级成功，已复位") != rig.outputs.upgrade_labels.end();
  }));
  ASSERT_EQ(rig.images.images.size(), 1u);
  EXPECT_EQ(rig.images.images[0], image);
  EXPECT_EQ(rig.instrument.Resets(), 1u);
  // The success label alone could follow a failed attempt that was repeated, so the log must also
  // be free of the words for failure and timeout.
  for (const std::string& line : rig.outputs.system_lines) {
    EXPECT_EQ(line.find("失败"), std::string::npos) << line;
    EXPECT_EQ(line.find("超时"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace norvane::testing
