// SPDX-License-Identifier: GPL-3.0-or-later
// The engine against a peer that loses, delays, splits, corrupts, duplicates and refuses its
// answers: every wait ends within its limit, posted commands still go out, and no capture
// with a missing block is ever handed to the display.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "link/engine_steps.h"
#include "support/engine_fakes.h"

namespace velmax {
namespace {

using testing::EngineRig;
using testing::Fault;
using testing::HexHead;
using testing::PeerSample;

constexpr float kNotStored = -1.0f;  // the peer never reports a negative sample

// The limits of the steps that wait for an answer during the read-out and a posted write.
const std::map<int, std::uint32_t> kWaitLimits = {
    {step::kWaitReadoutStarted, 1000}, {step::kWaitCh1Block, 2000}, {step::kWaitCh2Block, 100},
    {step::kWaitStatus, 100},          {step::kWaitRaw, 100},       {step::kPosted06HWait, 1000}};

struct Outcome {
  int captures = 0;
  int exact_captures = 0;
  int posts = 0;
  int posts_sent = 0;
};

// Faults a share of the requests, chosen by a fixed hash of the request's number so that a
// run is the same every time.
std::function<Fault(const std::vector<std::uint8_t>&, int)> Faulty(std::vector<Fault> kinds,
                                                                   unsigned percent) {
  return [kinds, percent](const std::vector<std::uint8_t>&, int index) {
    const std::uint32_t h = static_cast<std::uint32_t>(index + 1) * 2654435761u;
    if ((h >> 16) % 100 >= percent) return Fault::None;
    return kinds[(h >> 8) % kinds.size()];
  };
}

Outcome RunFaulty(EngineRig& rig, int cycles) {
  rig.inputs.auto_read_wave = true;
  rig.inputs.sample_count = 1024;
  const std::uint32_t samples = rig.inputs.sample_count;
  Outcome out;
  int capture_started = -1;
  int step = rig.engine.CommStep();
  std::uint32_t entered = rig.clock.now;
  bool posted = false;
  std::uint32_t posted_at = 0;

  for (int i = 0; i < cycles; ++i) {
    if (i % 2500 == 0 && !posted) {
      rig.engine.PostWrite06H(0x0143, static_cast<std::uint16_t>(i));
      posted = true;
      posted_at = rig.clock.now;
      ++out.posts;
    }
    rig.Cycle();

    for (const auto& frame : rig.sent_this_cycle) {
      const std::string head = HexHead(frame.bytes, 4);
      if (head == "01 06 02 1C") {
        // A new read-out: whatever it does not store must show as missing.
        std::fill_n(rig.state.Ch1Wave.begin(), samples, kNotStored);
        std::fill_n(rig.state.Ch2Wave.begin(), samples, kNotStored);
        capture_started = rig.peer.capture;
      }
      if (head == "01 06 01 43") ++out.posts_sent;
    }
    if (posted && !rig.engine.CommandPosted()) {
      posted = false;
      // Taken at the next sending step of the read-out: at most one CH1 block's wait.
      EXPECT_LE(rig.clock.now - posted_at, 2002u) << "cycle " << i;
    }

    const int now_step = rig.engine.CommStep();
    if (now_step != step) {
      step = now_step;
      entered = rig.clock.now;
    }
    const auto limit = kWaitLimits.find(step);
    if (limit != kWaitLimits.end()) {
      EXPECT_LE(rig.clock.now - entered, limit->second + 1) << "step " << step << " cycle " << i;
      if (rig.clock.now - entered > limit->second + 1) return out;
    }

    if (rig.engine.WaveReady()) {
      ++out.captures;
      bool missing = false, exact = true;
      const Capture& c = rig.engine.TakeCapture();
      for (std::uint32_t s = 0; s < samples; ++s) {
        missing |= c.ch1[s] == kNotStored || c.ch2[s] == kNotStored;
        exact &= c.ch1[s] == PeerSample(capture_started, 1, s) &&
                 c.ch2[s] == PeerSample(capture_started, 2, s);
      }
      EXPECT_FALSE(missing) << "capture " << out.captures << " cycle " << i;
      out.exact_captures += exact;
      rig.engine.TakeCapture();  // drawn
    }
    rig.clock.Advance(1);
  }
  return out;
}

// Faults that leave no doubt which request an answer belongs to: every capture shown is the
// one the instrument took, whole.
TEST(EngineFaults, LostSplitCorruptRefusedAndDoubledInOneReadAnswers) {
  EngineRig rig;
  rig.peer.fault = Faulty(
      {Fault::Drop, Fault::Split, Fault::Corrupt, Fault::Exception, Fault::DuplicateInOneRead}, 8);
  const Outcome out = RunFaulty(rig, 200000);
  EXPECT_GT(out.captures, 50);
  EXPECT_EQ(out.exact_captures, out.captures);
  EXPECT_GE(out.posts_sent, out.posts - 1);
}

// Late and doubled answers arrive while the engine waits for a later request and, carrying
// no request identity, may be taken for its answer; a capture can then hold a block of the
// wrong place or time, but never a block that was not read.
TEST(EngineFaults, LateAndDuplicatedAnswersNeverLeaveABlockMissing) {
  for (const std::uint32_t late_ms : {50u, 150u, 1500u, 2500u}) {
    SCOPED_TRACE(late_ms);
    EngineRig rig;
    rig.peer.late_ms = late_ms;
    rig.peer.answer_delay_ms = 3;
    rig.peer.fault = Faulty({Fault::Late, Fault::Duplicate}, 8);
    const Outcome out = RunFaulty(rig, 100000);
    EXPECT_GT(out.captures, 20);
    EXPECT_GE(out.posts_sent, out.posts - 1);
  }
}

TEST(EngineFaults, ADoubledStartEchoIsNotTakenForTheFirstBlock) {
  EngineRig rig;
  // The second echo arrives while block 0 is awaited, before its answer.
  rig.peer.answer_delay_ms = 3;
  rig.peer.duplicate_gap_ms = 2;
  rig.FaultOn("01 06 02 1C", Fault::Duplicate);
  const Outcome out = RunFaulty(rig, 3000);
  EXPECT_GT(out.captures, 2);
  EXPECT_EQ(out.exact_captures, out.captures);
}

TEST(EngineFaults, AShortBlockIsNotCountedAndTheReadoutRunsIntoItsLimit) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  // Block 0x2001 answered with 64 singles only (256 data bytes, byte count 0 all the same).
  rig.peer.fault = [](const std::vector<std::uint8_t>& request, int) {
    return HexHead(request, 4) == "01 03 20 01" ? Fault::Drop : Fault::None;
  };
  ASSERT_TRUE(rig.RunUntil([&] { return rig.sent == 3; }));
  std::vector<std::uint8_t> data;
  for (int i = 0; i < 64; ++i) testing::PutFloat(data, 1.0f);
  const auto short_reply = testing::ReadReply(data);
  rig.rx.Append(short_reply.data(), short_reply.size());
  rig.parser.ParseReceived();
  EXPECT_EQ(rig.in_flight.ReplyOk(), 0) << "a reply shorter than the block asked is no answer";
  const std::uint32_t sent_at = rig.clock.now - 1;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
  EXPECT_EQ(rig.clock.now - 1 - sent_at, 2001u);
  EXPECT_FALSE(rig.engine.WaveReady());
}

}  // namespace
}  // namespace velmax
