// SPDX-License-Identifier: GPL-3.0-or-later
// The engine against the request in flight: each posted kind ends its wait on its own echo
// and on nothing else, the timeout rule beats a reply seen in the same step, the Lua
// console's write confirmation belongs to one write, and the upgrade's limits, erase count
// and block acknowledgements.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "link/engine_steps.h"
#include "support/engine_fakes.h"

namespace velmax {
namespace {

using testing::EngineRig;
using testing::Fault;
using testing::HexHead;
using testing::WithCrc;

std::size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Each posted kind returns to idle as soon as its own echo came, not at its 1000 ms limit;
// an echo that answers another request leaves it waiting until the limit.
TEST(InFlight, EachPostedKindEndsOnItsOwnAnswerOnly) {
  const std::uint16_t words[2] = {7, 8};
  const std::uint8_t coils[1] = {0x05};
  struct Case {
    const char* name;
    std::function<void(EngineCommands&)> post;
    std::vector<std::uint8_t> wrong_answer;  // what a late answer of another request looks like
  } const cases[] = {
      {"03H", [](EngineCommands& e) { e.PostRead03H(0x0180, 2); },
       WithCrc({0x01, 0x03, 0x06, 0, 1, 0, 2, 0, 3})},
      {"06H", [](EngineCommands& e) { e.PostWrite06H(0x0143, 1); },
       WithCrc({0x01, 0x06, 0x01, 0x43, 0x00, 0x00})},
      {"10H", [&](EngineCommands& e) { e.PostWrite10H(0x0180, 2, words); },
       WithCrc({0x01, 0x10, 0x01, 0x80, 0x00, 0x06})},
      {"0FH", [&](EngineCommands& e) { e.PostWrite0FH(0, 3, coils); },
       WithCrc({0x01, 0x0F, 0x00, 0x00, 0x00, 0x0A})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      EngineRig rig;
      c.post(rig.engine);
      ASSERT_TRUE(rig.RunUntil([&] { return rig.sent == 1; }));
      const std::uint32_t sent_at = rig.clock.now;
      ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
      EXPECT_LT(rig.clock.now - sent_at, 10u) << "ended by its echo";
      EXPECT_EQ(rig.in_flight.ReplyOk(), 1);
    }
    {
      EngineRig rig;
      rig.FaultOn("01", Fault::Drop);
      c.post(rig.engine);
      ASSERT_TRUE(rig.RunUntil([&] { return rig.sent == 1; }));
      const std::uint32_t sent_at = rig.clock.now - 1;
      rig.rx.Append(c.wrong_answer.data(), c.wrong_answer.size());
      rig.parser.ParseReceived(true);
      EXPECT_EQ(rig.in_flight.ReplyOk(), 0);
      ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
      EXPECT_EQ(rig.clock.now - 1 - sent_at, 1001u) << "waited for its own answer";
    }
  }
}

// Step 102: when the echo is seen in the step that also finds the limit passed, the timeout
// rule's target wins.
TEST(InFlight, TheTimeoutWinsOverAReplySeenInTheSameStep) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  rig.FaultOn("01 06 02 1C", Fault::Drop);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kWaitReadoutStarted; }));
  const std::uint32_t sent_at = rig.clock.now - 1;
  rig.clock.now = sent_at + 1001;
  rig.in_flight.SetReplyOk(1);
  rig.engine.CommTask();
  EXPECT_EQ(rig.engine.CommStep(), step::kIdle);
  // One millisecond earlier the reply moves the read-out on.
  EngineRig early;
  early.inputs.auto_read_wave = true;
  early.FaultOn("01 06 02 1C", Fault::Drop);
  ASSERT_TRUE(early.RunUntil([&] { return early.engine.CommStep() == step::kWaitReadoutStarted; }));
  early.clock.now = early.clock.now - 1 + 1000;
  early.in_flight.SetReplyOk(1);
  early.engine.CommTask();
  EXPECT_EQ(early.engine.CommStep(), step::kAskCh1Block);
}

TEST(InFlight, AnExceptionEndsTheExchangeAtOnce) {
  EngineRig rig;
  rig.FaultOn("01 06", Fault::Exception);
  rig.engine.PostWrite06H(0x0143, 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.sent == 1; }));
  const std::uint32_t sent_at = rig.clock.now;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
  EXPECT_LT(rig.clock.now - sent_at, 10u);
  EXPECT_EQ(rig.view.system_lines, std::vector<std::string>{"执行异常 0x86"});
  EXPECT_EQ(rig.view.calib_lines, std::vector<std::string>{"执行异常 0x86"});
}

// "写寄存器成功" belongs to the clock write it was set for: not to a later write when that one
// timed out, and not to a write posted over it.
TEST(InFlight, TheWriteConfirmationBelongsToItsOwnWrite) {
  const std::uint16_t clock_words[6] = {2026, 12, 31, 8, 0, 0};
  const std::uint16_t other[4] = {1, 2, 3, 4};
  {
    EngineRig rig;
    rig.engine.PostWrite10H(reg::kClock, reg::kClockCount, clock_words);
    rig.engine.SetConfirmNextWrite();
    ASSERT_TRUE(
        rig.RunUntil([&] { return rig.sent == 1 && rig.engine.CommStep() == step::kIdle; }));
    EXPECT_EQ(rig.outputs.lua_lines, std::vector<std::string>{"写寄存器成功"});
  }
  {
    EngineRig rig;
    rig.FaultOn("01 10 01 80", Fault::Drop);
    rig.engine.SetConfirmNextWrite();
    rig.engine.PostWrite10H(reg::kClock, reg::kClockCount, clock_words);
    ASSERT_TRUE(
        rig.RunUntil([&] { return rig.sent == 1 && rig.engine.CommStep() == step::kIdle; }));
    rig.engine.PostWrite10H(reg::kCalibBlock, 4, other);
    ASSERT_TRUE(
        rig.RunUntil([&] { return rig.sent == 2 && rig.engine.CommStep() == step::kIdle; }));
    EXPECT_TRUE(rig.outputs.lua_lines.empty()) << "the timed-out write took it along";
  }
  {
    EngineRig rig;
    rig.engine.SetConfirmNextWrite();
    rig.engine.PostWrite10H(reg::kClock, reg::kClockCount, clock_words);
    rig.engine.PostWrite06H(0x0143, 1);  // replaces the clock write in the slot
    ASSERT_TRUE(
        rig.RunUntil([&] { return rig.sent == 1 && rig.engine.CommStep() == step::kIdle; }));
    rig.engine.PostWrite10H(reg::kCalibBlock, 4, other);
    ASSERT_TRUE(
        rig.RunUntil([&] { return rig.sent == 2 && rig.engine.CommStep() == step::kIdle; }));
    EXPECT_TRUE(rig.outputs.lua_lines.empty());
  }
  // "同步时钟" clicked twice before the engine takes the first, or while another 10H write
  // waits in the slot: the clock write that goes out and is acknowledged confirms, once.
  for (const bool twice : {true, false}) {
    SCOPED_TRACE(twice ? "clicked twice" : "after another 10H write");
    EngineRig rig;
    if (twice) {
      rig.engine.PostConfirmedWrite10H(reg::kClock, reg::kClockCount, clock_words);
    } else {
      rig.engine.PostWrite10H(reg::kCalibBlock, 4, other);
    }
    rig.engine.PostConfirmedWrite10H(reg::kClock, reg::kClockCount, clock_words);
    ASSERT_TRUE(
        rig.RunUntil([&] { return rig.sent == 1 && rig.engine.CommStep() == step::kIdle; }));
    EXPECT_EQ(rig.outputs.lua_lines, std::vector<std::string>{"写寄存器成功"});
  }
}

std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  return image;
}

void StartUpgrade(EngineRig& rig, std::size_t size) {
  rig.engine.SetUpgradeImage(Image(size));
  rig.engine.RequestCommStep(step::kUpgradeStart);
  rig.Cycle();
  rig.clock.Advance(1);  // as RunUntil does after each cycle
}

std::size_t FramesStarting(const EngineRig& rig, const std::string& head) {
  std::size_t n = 0;
  for (const auto& f : rig.sink.Frames()) n += HexHead(f.bytes, 64).rfind(head, 0) == 0;
  return n;
}

TEST(InFlightUpgrade, EraseCountsWholeSectorsOf128K) {
  struct Case {
    std::size_t size;
    std::size_t sectors;
  } const cases[] = {{1, 1}, {131072, 1}, {131073, 2}, {262144, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EngineRig rig;
    StartUpgrade(rig, c.size);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }, 2000000));
    EXPECT_EQ(FramesStarting(rig, "01 06 FF 8D"), c.sectors);
    EXPECT_EQ(Count(rig.outputs.system_lines, "5.升级成功，已复位"), 1u);
  }
}

// Each waiting step gives up after its own limit: one millisecond more than the limit.
TEST(InFlightUpgrade, DescriptionEraseAndResetWaitTheirOwnLimits) {
  struct Case {
    const char* head;
    std::uint32_t limit_ms;
    int waiting_step;
    int tries;
  } const cases[] = {
      {"01 10 FF 88", 500, step::kUpgradeWaitDescription, 1},
      {"01 06 FF 8D", 5000, step::kUpgradeWaitErase, 3},
      {"01 06 FF 7F", 200, step::kUpgradeWaitReset, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    EngineRig rig;
    rig.FaultOn(c.head, Fault::Drop);
    StartUpgrade(rig, 600);
    ASSERT_TRUE(rig.RunUntil([&] { return FramesStarting(rig, c.head) == 1; }, 200000));
    const std::uint32_t sent_at = rig.clock.now - 1;
    EXPECT_EQ(rig.engine.CommStep(), c.waiting_step);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() != c.waiting_step; }, 200000));
    EXPECT_EQ(rig.clock.now - 1 - sent_at, c.limit_ms + 1);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }, 2000000));
    EXPECT_EQ(FramesStarting(rig, c.head), static_cast<std::size_t>(c.tries));
    EXPECT_EQ(Count(rig.outputs.system_lines, "5.升级成功，已复位"), 0u);
  }
}

// A late acknowledgement of block 1 arrives while block 2, which never reached the
// instrument, is awaited: it must not count for block 2. The upgrade ends with every record
// stored, or with a failure message.
TEST(InFlightUpgrade, ALateAcknowledgementNeverCoversALostBlock) {
  for (const std::uint32_t late_ms : {300u, 1200u, 2500u}) {
    SCOPED_TRACE(late_ms);
    EngineRig rig;
    rig.peer.late_ms = late_ms;
    rig.peer.answer_delay_ms = 2;
    std::set<std::uint16_t> stored;
    int block1 = 0, block2 = 0;
    rig.peer.fault = [&](const std::vector<std::uint8_t>& request, int) {
      if (request.size() < 8 || request[1] != reg::kFnFirmwareBlock) return Fault::None;
      const std::uint16_t record = ReadU16BE(&request[6]);
      if (record == 1 && block1++ == 0) {
        stored.insert(record);
        return Fault::Late;
      }
      if (record == 2 && block2++ == 0) return Fault::Drop;  // lost on the way
      stored.insert(record);
      return Fault::None;
    };
    StartUpgrade(rig, 5 * 512 + 100);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }, 2000000));
    const bool success = Count(rig.outputs.system_lines, "5.升级成功，已复位") == 1;
    const bool failure = Count(rig.outputs.system_lines, " --程序写入异常") == 1;
    EXPECT_NE(success, failure);
    EXPECT_TRUE(success) << "one retry each is enough here";
    if (success) {
      EXPECT_EQ(stored, (std::set<std::uint16_t>{0, 1, 2, 3, 4, 5}));
    }
  }
}

}  // namespace
}  // namespace velmax
