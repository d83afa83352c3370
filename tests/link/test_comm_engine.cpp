// SPDX-License-Identifier: GPL-3.0-or-later
// The command engine stepped by hand against a scripted peer: the wave read-out, posted
// commands, time limits, the Lua download, the device search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/elapsed.h"
#include "link/engine_steps.h"
#include "support/engine_fakes.h"

namespace velmax {
namespace {

using testing::EngineRig;
using testing::Fault;
using testing::PeerSample;

std::vector<std::uint8_t> Bytes(const std::vector<std::uint8_t>& v, std::size_t from,
                                std::size_t n) {
  return {v.begin() + from, v.begin() + from + n};
}

// True when both channels hold the first `samples` samples of the given capture.
bool CaptureIs(const Capture& handed, int capture, std::uint32_t samples) {
  if (handed.sample_count != samples) return false;
  for (std::uint32_t i = 0; i < samples; ++i) {
    if (handed.ch1[i] != PeerSample(capture, 1, i)) return false;
    if (handed.ch2[i] != PeerSample(capture, 2, i)) return false;
  }
  return true;
}

std::size_t FramesSent(const EngineRig& rig) { return rig.sink.Frames().size(); }

TEST(ElapsedMs, CountsAcrossTheWrapAsTheTickCountDoes) {
  struct Case {
    std::uint32_t now, stamp, elapsed;
  } const cases[] = {
      {1500, 1000, 500},    {7, 7, 0},
      {5, 0xFFFFFFF0u, 20},  // (0xFFFFFFFF - stamp) + now
      {0, 0xFFFFFFFFu, 0},  {0xFFFFFFFFu, 0, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) EXPECT_EQ(ElapsedMs(c.now, c.stamp), c.elapsed) << c.now;
}

int ReadoutStarts(const EngineRig& rig) {
  int starts = 0;
  for (const auto& head : rig.FrameHeads()) starts += head == "01 06 02 1C 00 01";
  return starts;
}

TEST(CommEngine, ReadsA1KCaptureFrameByFrameThenPollsTheStatusAndGoesOnAtOnce) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  rig.inputs.sample_count = 1024;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.view.raw_shown == 1; }));

  const std::vector<std::string> expected = {
      "01 06 02 1C 00 01", "01 03 20 00 02 00", "01 03 20 01 02 00", "01 03 20 02 02 00",
      "01 03 20 03 02 00", "01 03 40 00 02 00", "01 03 40 01 02 00", "01 03 40 02 02 00",
      "01 03 40 03 02 00", "01 03 00 08 00 18", "01 03 00 40 00 12"};
  EXPECT_EQ(rig.FrameHeads(), expected);
  EXPECT_TRUE(rig.engine.WaveReady());
  EXPECT_EQ(rig.view.status_shown, 1);

  // Nobody has drawn the capture: the next read-out starts all the same.
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) > expected.size(); }, 50));
  EXPECT_EQ(rig.FrameHeads().back(), "01 06 02 1C 00 01");
}

// The display hears of a capture once the engine waits again, after the status request that
// follows the capture has gone out: waking the UI thread never comes before that send.
TEST(CommEngine, TheCaptureNoticeFollowsTheNextRequest) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CapturesPublished() == 1; }));
  EXPECT_EQ(rig.outputs.capture_notices, 0);
  rig.Cycle();
  ASSERT_EQ(rig.sent_this_cycle.size(), 1u);
  EXPECT_EQ(testing::HexHead(rig.sent_this_cycle[0].bytes), "01 03 00 08 00 18");
  EXPECT_EQ(rig.outputs.capture_notices, 1);
}

// The depth and rate chosen while the blocks come in belong to the next capture.
TEST(CommEngine, TheCaptureKeepsTheDepthAndRateOfItsStart) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  rig.inputs.sample_count = 1024;
  rig.inputs.sample_rate_index = 3;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kWaitCh1Block; }));
  rig.inputs.sample_count = 4096;
  rig.inputs.sample_rate_index = 5;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.WaveReady(); }));
  const Capture& capture = rig.engine.TakeCapture();
  EXPECT_TRUE(CaptureIs(capture, 1, 1024));
  EXPECT_EQ(capture.sample_rate_index, 3);
}

// The display takes the newest capture whenever it draws; the ones between are skipped, and
// what it holds stays whole while the engine reads on into other buffers.
TEST(CommEngine, TheDisplayTakesTheNewestCaptureWholeWhileTheEngineReadsOn) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CapturesPublished() == 3; }));
  EXPECT_EQ(rig.outputs.capture_notices, 1);  // one notice until the display takes
  ASSERT_TRUE(rig.engine.WaveReady());
  const Capture& shown = rig.engine.TakeCapture();
  EXPECT_FALSE(rig.engine.WaveReady());
  EXPECT_EQ(shown.sequence, 3u);
  EXPECT_TRUE(CaptureIs(shown, 3, 1024));

  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CapturesPublished() == 5; }));
  EXPECT_EQ(rig.outputs.capture_notices, 2);
  EXPECT_TRUE(CaptureIs(shown, 3, 1024));  // untouched by captures 4 and 5
  EXPECT_TRUE(CaptureIs(rig.engine.TakeCapture(), 5, 1024));
  // Taking again with nothing new keeps the same capture.
  EXPECT_TRUE(CaptureIs(rig.engine.TakeCapture(), 5, 1024));
}

TEST(CommEngine, APostIsTakenBetweenTwoReadouts) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.WaveReady(); }));
  rig.engine.PostWrite06H(0x0143, 1);  // before the status poll that ends the read-out
  ASSERT_TRUE(rig.RunUntil([&] { return ReadoutStarts(rig) == 2; }));
  const auto heads = rig.FrameHeads();
  // The post goes out at once, the status poll of that read-out left out, as a post does.
  ASSERT_EQ(heads.size(), 11u);
  EXPECT_EQ(heads[9], "01 06 01 43 00 01");
}

// "停止采集" unticks auto refresh before its write goes out: the read-out running ends
// without a capture, and none starts after it.
TEST(CommEngine, UntickingAutoRefreshEndsTheReadoutAndStartsNoOther) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 3; }));
  rig.inputs.auto_read_wave = false;
  rig.engine.Immediate06H(0x020E, 0);
  for (int i = 0; i < 3000; ++i) {
    rig.Cycle();
    rig.clock.Advance(1);
  }
  EXPECT_EQ(ReadoutStarts(rig), 1);
  EXPECT_FALSE(rig.engine.WaveReady());
  EXPECT_EQ(rig.engine.CapturesPublished(), 0u);
  EXPECT_EQ(rig.FrameHeads().back(), "01 06 02 0E 00 00");
  EXPECT_EQ(rig.engine.CommStep(), step::kIdle);
}

// "停止采集" landing between the engine's decision to read out and the start itself: the
// start is looked at again after the immediate sends were served, and none goes out.
TEST(CommEngine, AStopBetweenTheWaitAndTheStartSendsNoStart) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kStartReadout; }));
  ASSERT_EQ(ReadoutStarts(rig), 0);
  rig.inputs.auto_read_wave = false;
  rig.engine.Immediate06H(0x020E, 0);
  ASSERT_TRUE(rig.RunUntil([&] {
    return rig.engine.CommStep() == step::kIdle && rig.engine.QueuedImmediates() == 0 &&
           !rig.peer.Pending();
  }));
  EXPECT_EQ(ReadoutStarts(rig), 0);
  EXPECT_EQ(rig.FrameHeads().back(), "01 06 02 0E 00 00");
}

// A limit of one capture from a start on. A read-out already running when the start is sent
// began before it and does not count; once the capture is taken only the status poll goes on,
// at its calm pace, until the next limit.
TEST(CommEngine, ALimitOfOneCaptureTakesOneThenOnlyPollsTheStatus) {
  const std::uint16_t block[16] = {0, 1, 1, 0, 0, 0, 0, 12, 0, 32767, 50, 2, 0, 0, 3, 1};
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 3; }));  // a read-out running
  rig.engine.Immediate10H(0x01FF, 16, block);
  rig.engine.LimitCaptures(1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CapturesPublished() == 2; }));
  const int status_before = rig.view.status_shown;
  for (int i = 0; i < 1000; ++i) {
    rig.Cycle();
    rig.clock.Advance(1);
  }
  EXPECT_EQ(ReadoutStarts(rig), 2);
  EXPECT_EQ(rig.engine.CapturesPublished(), 2u);
  // About one status poll every kStatusOnlyPeriodMs.
  EXPECT_GE(rig.view.status_shown - status_before, 8);
  EXPECT_LE(rig.view.status_shown - status_before, 11);

  rig.engine.Immediate10H(0x01FF, 16, block);
  rig.engine.LimitCaptures(1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CapturesPublished() == 3; }));
  rig.engine.LimitCaptures(kNoCaptureLimit);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CapturesPublished() == 6; }));
  EXPECT_TRUE(CaptureIs(rig.engine.TakeCapture(), 6, 1024));
}

TEST(CommEngine, StaysSilentWithoutAutoRefreshOrAPost) {
  EngineRig rig;
  for (int i = 0; i < 2000; ++i) {
    rig.Cycle();
    rig.clock.Advance(1);
  }
  EXPECT_EQ(FramesSent(rig), 0u);
  EXPECT_EQ(rig.engine.CommStep(), step::kIdle);
}

TEST(CommEngine, LastPostWins) {
  EngineRig rig;
  rig.engine.PostWrite06H(0x0143, 1);
  rig.engine.PostWrite06H(0x0144, 0);
  EXPECT_TRUE(rig.engine.CommandPosted());
  EXPECT_EQ(rig.link.wakes, 2);
  ASSERT_TRUE(
      rig.RunUntil([&] { return FramesSent(rig) == 1 && rig.engine.CommStep() == step::kIdle; }));
  for (int i = 0; i < 20; ++i) rig.Cycle();
  EXPECT_EQ(rig.FrameHeads(), std::vector<std::string>{"01 06 01 44 00 00"});
  EXPECT_FALSE(rig.engine.CommandPosted());
}

TEST(CommEngine, PostedCommandsGoOutAsBuilt) {
  EngineRig rig;
  const std::uint16_t clock_words[] = {2026, 12, 31, 5, 30, 0};
  const std::uint8_t coil[] = {1};
  struct Case {
    std::function<void()> post;
    const char* head;
  } const cases[] = {
      {[&] { rig.engine.PostRead03H(0xC000, 232); }, "01 03 C0 00 00 E8"},
      {[&] { rig.engine.PostWrite10H(0x0180, 6, clock_words); }, "01 10 01 80 00 06 0C 07 EA"},
      {[&] { rig.engine.PostWrite0FH(3, 1, coil); }, "01 0F 00 03 00 01 01 01 AB 57"},
  };
  for (const auto& c : cases) {
    rig.sink.Clear();
    c.post();
    ASSERT_TRUE(
        rig.RunUntil([&] { return FramesSent(rig) == 1 && rig.engine.CommStep() == step::kIdle; }));
    const std::string head = c.head;
    EXPECT_EQ(rig.FrameHeads(64)[0].substr(0, head.size()), head);
  }
}

TEST(CommEngine, ConfirmNextWritePrintsOnceForTheNextAcknowledgedWrite) {
  EngineRig rig;
  const std::uint16_t words[] = {1, 2, 3, 4, 5, 6};
  rig.engine.SetConfirmNextWrite();
  for (int round = 0; round < 2; ++round) {
    rig.engine.PostWrite10H(0x0180, 6, words);
    ASSERT_TRUE(rig.RunUntil(
        [&] { return !rig.engine.CommandPosted() && rig.engine.CommStep() == step::kIdle; }));
  }
  EXPECT_EQ(rig.outputs.lua_lines, std::vector<std::string>{"写寄存器成功"});
}

TEST(CommEngine, APostDuringAReadoutGoesOutAfterTheCurrentBlockAndTheReadoutRestarts) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 3; }));  // 06H, blocks 0 and 1
  rig.engine.PostWrite06H(0x0143, 1);
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 6; }));
  const auto heads = rig.FrameHeads();
  EXPECT_EQ(heads[2], "01 03 20 01 02 00");
  EXPECT_EQ(heads[3], "01 06 01 43 00 01");
  EXPECT_EQ(heads[4], "01 06 02 1C 00 01");
  EXPECT_EQ(heads[5], "01 03 20 00 02 00");
}

// Each waiting step gives up when more than its limit has passed since its request, and
// not before.
TEST(CommEngine, EveryWaitEndsAtItsLimit) {
  struct Case {
    const char* name;
    const char* dropped;  // head of the request whose answer is lost
    std::uint32_t limit;
    bool auto_read;
    std::function<void(EngineRig&)> start;
    std::vector<std::string> lua_lines;
    bool wave_ready = false;
  } const cases[] = {
      {"posted write",
       "01 06 01 43",
       1000,
       false,
       [](EngineRig& r) { r.engine.PostWrite06H(0x0143, 1); },
       {}},
      {"posted read",
       "01 03 C0 00",
       1000,
       false,
       [](EngineRig& r) { r.engine.PostRead03H(0xC000, 232); },
       {}},
      {"read-out start", "01 06 02 1C", 1000, true, [](EngineRig&) {}, {}},
      {"CH1 block", "01 03 20 02", 2000, true, [](EngineRig&) {}, {}},
      {"CH2 block", "01 03 40 01", 100, true, [](EngineRig&) {}, {}},
      {"status", "01 03 00 08", 100, true, [](EngineRig&) {}, {}, true},
      {"raw readings", "01 03 00 40", 100, true, [](EngineRig&) {}, {}, true},
      {"Lua block",
       "01 64",
       500,
       false,
       [](EngineRig& r) {
         std::vector<std::uint8_t> program(100, 'x');
         r.engine.PostLuaDownload(program.data(), 100);
       },
       {"通信超时，下载失败"}},
      {"search",
       "FF FF FF FF FF FF",
       100,
       false,
       [](EngineRig& r) { r.engine.PostDeviceSearch(); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    rig.inputs.auto_read_wave = c.auto_read;
    const std::string dropped = c.dropped;
    auto is_dropped = [&](const std::string& head) { return head.rfind(dropped, 0) == 0; };
    rig.FaultOn(dropped, Fault::Drop);
    c.start(rig);
    ASSERT_TRUE(rig.RunUntil([&] {
      const auto heads = rig.FrameHeads();
      return !heads.empty() && is_dropped(heads.back());
    }));
    const int waiting = rig.engine.CommStep();
    const std::uint32_t sent_at = rig.clock.now - 1;  // RunUntil moved the clock after the send
    rig.clock.now = sent_at + c.limit;
    rig.Cycle();
    EXPECT_EQ(rig.engine.CommStep(), waiting);
    rig.clock.now = sent_at + c.limit + 1;
    rig.Cycle();
    EXPECT_EQ(rig.engine.CommStep(), step::kIdle);
    EXPECT_EQ(rig.engine.WaveReady(), c.wave_ready);
    EXPECT_EQ(rig.outputs.lua_lines, c.lua_lines);
    EXPECT_TRUE(rig.outputs.system_lines.empty());
  }
}

TEST(CommEngine, TimeLimitsHoldAcrossTheWrapOfTheTickCount) {
  EngineRig rig;
  rig.peer.fault = [](const std::vector<std::uint8_t>&, int) { return Fault::Drop; };
  rig.clock.now = 0xFFFFFF00u;
  rig.engine.PostWrite06H(0x0143, 1);
  rig.Cycle();  // takes
  rig.Cycle();  // sends at 0xFFFFFF00
  ASSERT_EQ(rig.engine.CommStep(), step::kPosted06HWait);
  rig.clock.now = 745;  // (0xFFFFFFFF - 0xFFFFFF00) + 745 = 1000: not yet over
  rig.Cycle();
  EXPECT_EQ(rig.engine.CommStep(), step::kPosted06HWait);
  rig.clock.now = 746;
  rig.Cycle();
  EXPECT_EQ(rig.engine.CommStep(), step::kIdle);
}

TEST(CommEngine, LuaProgramGoesOutInBlocksOfAtMost1024Bytes) {
  struct Case {
    std::uint32_t length;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;  // offset, length
  } const cases[] = {
      {2500, {{0, 1024}, {1024, 1024}, {2048, 452}}},
      {1024, {{0, 1024}}},
      {1025, {{0, 1024}, {1024, 1}}},
      {0, {{0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EngineRig rig;
    std::vector<std::uint8_t> program(c.length);
    for (std::uint32_t i = 0; i < c.length; ++i) program[i] = static_cast<std::uint8_t>(i * 7);
    rig.engine.PostLuaDownload(program.data(), c.length);
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.outputs.lua_lines.empty(); }));
    EXPECT_EQ(rig.outputs.lua_lines, std::vector<std::string>{"下载成功"});
    const auto frames = rig.sink.Frames();
    ASSERT_EQ(frames.size(), c.blocks.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const auto& f = frames[i].bytes;
      const auto [offset, length] = c.blocks[i];
      ASSERT_EQ(f.size(), 16 + length);
      EXPECT_EQ(f[1], 0x64);
      EXPECT_EQ(ReadU32BE(&f[2]), c.length);
      EXPECT_EQ(ReadU32BE(&f[6]), offset);
      EXPECT_EQ(ReadU32BE(&f[10]), length);
      EXPECT_EQ(Bytes(f, 14, length), Bytes(program, offset, length));
    }
  }
}

TEST(CommEngine, ASecondDownloadWaitsAndDoesNotChangeTheRunningOne) {
  EngineRig rig;
  std::vector<std::uint8_t> first(2048, 'a'), second(10, 'b');
  rig.engine.PostLuaDownload(first.data(), 2048);
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 1; }));
  rig.engine.PostLuaDownload(second.data(), 10);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.outputs.lua_lines.size() == 2; }));
  const auto frames = rig.sink.Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1].bytes[14], 'a');
  EXPECT_EQ(ReadU32BE(&frames[1].bytes[2]), 2048u);
  EXPECT_EQ(ReadU32BE(&frames[2].bytes[2]), 10u);
  EXPECT_EQ(frames[2].bytes[14], 'b');
}

TEST(CommEngine, DeviceSearchBroadcastsAndTakesEveryAnswer) {
  EngineRig rig;
  rig.peer.instruments = 2;
  rig.engine.PostDeviceSearch();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.state.DeviceCount == 2; }));
  const auto frames = rig.sink.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].broadcast);
  EXPECT_EQ(frames[0].bytes, testing::Hex("FF FF FF FF FF FF 01 03 FF 00 00 15 B4 11"));
  EXPECT_EQ(rig.state.DeviceTable[1].Mac[5], 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
}

TEST(CommEngine, StepWritesTakeEffectBetweenSteps) {
  EngineRig rig;
  rig.peer.fault = [](const std::vector<std::uint8_t>&, int) { return Fault::Drop; };
  rig.engine.PostWrite06H(0x0143, 1);
  rig.Cycle();
  rig.Cycle();
  ASSERT_EQ(rig.engine.CommStep(), step::kPosted06HWait);
  rig.engine.RequestCommStep(step::kIdle);
  EXPECT_EQ(rig.engine.CommStep(), step::kPosted06HWait);  // not until the engine's next step
  rig.Cycle();
  EXPECT_EQ(rig.engine.CommStep(), step::kIdle);
}

}  // namespace
}  // namespace velmax

namespace velmax {
namespace {

// The engine's note of how its last exchange ended, for the status bar: none before the first,
// answered when a reply came, refused on an exception reply, unanswered when the limit ran out.
TEST(CommEngine, NotesWhetherTheLastExchangeWasAnswered) {
  using X = EngineCommands::Exchange;
  EngineRig rig;
  EXPECT_EQ(rig.engine.LastExchange(), X::kNone);
  rig.engine.PostWrite06H(0x0143, 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.LastExchange() != X::kNone; }));
  EXPECT_EQ(rig.engine.LastExchange(), X::kAnswered);

  rig.FaultOn("01 06 01 44", testing::Fault::Drop);
  rig.engine.PostWrite06H(0x0144, 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.LastExchange() == X::kUnanswered; }));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == 0; }));

  rig.FaultOn("01 06 01 45", testing::Fault::Exception);
  rig.engine.PostWrite06H(0x0145, 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.LastExchange() == X::kRefused; }));
}

}  // namespace
}  // namespace velmax
