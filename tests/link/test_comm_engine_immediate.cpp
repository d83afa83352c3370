// SPDX-License-Identifier: GPL-3.0-or-later
// Immediate sends: queued on the UI thread, sent by the engine between two exchanges with
// their frames unchanged, answered before the engine's next exchange.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/engine_steps.h"
#include "support/engine_fakes.h"

namespace velmax {
namespace {

using testing::EngineRig;
using testing::Fault;
using testing::PeerSample;

const std::uint16_t kAcquisition[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1};

bool CaptureIs(const Capture& handed, int capture, std::uint32_t samples) {
  for (std::uint32_t i = 0; i < samples; ++i) {
    if (handed.ch1[i] != PeerSample(capture, 1, i)) return false;
    if (handed.ch2[i] != PeerSample(capture, 2, i)) return false;
  }
  return true;
}

std::size_t FramesSent(const EngineRig& rig) { return rig.sink.Frames().size(); }

TEST(ImmediateSend, FramesLeaveUnchangedAndRecordAsTheirBuildersSay) {
  EngineRig rig;
  const std::string lua = "print(1)";
  const std::uint16_t net[10] = {0xC0A8, 0x01D3, 0xFFFF, 0xFF00, 0xC0A8,
                                 0x0101, 0x753A, 0xC0A8, 0x0164, 0x7530};
  rig.engine.Immediate10H(0x01FF, 16, kAcquisition);
  rig.engine.Immediate06H(0x020E, 0);
  rig.engine.ImmediateBroadcast10H({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, 0xFF0B, 10, net);
  EXPECT_TRUE(rig.link.last_check_broadcast);
  rig.engine.Immediate65H(reinterpret_cast<const std::uint8_t*>(lua.data()), lua.size());
  EXPECT_EQ(rig.link.wakes, 4);
  EXPECT_EQ(rig.engine.QueuedImmediates(), 4u);

  // Reference frames from the builders themselves.
  testing::RecordingSink reference_sink;
  ExchangeInFlight reference_in_flight;
  RequestBuilder reference(reference_sink, reference_in_flight);
  reference.Request10H(0x01FF, 16, kAcquisition);
  reference.Request06H(0x020E, 0);
  reference.Broadcast10H({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, 0xFF0B, 10, net);
  reference.Request65H(reinterpret_cast<const std::uint8_t*>(lua.data()), lua.size());

  // One at a time, each after the answer to the one before (the broadcast has none: it waits
  // out the limit of a posted write).
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 1; }));
  EXPECT_EQ(rig.in_flight.LastRegister(), 0x01FF);
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 2; }));
  EXPECT_EQ(rig.in_flight.LastRequest().Value, 0);
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 3; }));
  const std::uint32_t broadcast_at = rig.clock.now - 1;
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 4; }));
  EXPECT_GT(rig.clock.now - 1 - broadcast_at, 1000u);
  EXPECT_EQ(rig.in_flight.LastRegister(), 0xFF0B);  // 65H leaves the context alone

  const auto sent = rig.sink.Frames();
  const auto expected = reference_sink.Frames();
  ASSERT_EQ(sent.size(), expected.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].bytes, expected[i].bytes) << i;
    EXPECT_EQ(sent[i].broadcast, expected[i].broadcast) << i;
  }
}

TEST(ImmediateSend, IsDroppedWhenTheLinkCannotSendAndRaisesOnABadAddress) {
  EngineRig rig;
  rig.link.can_send = false;
  rig.engine.Immediate06H(0x020E, 0);
  EXPECT_EQ(rig.engine.QueuedImmediates(), 0u);
  rig.link.can_send = true;
  rig.link.raise = true;
  EXPECT_THROW(rig.engine.Immediate06H(0x020E, 0), LinkAddressError);
  EXPECT_EQ(rig.engine.QueuedImmediates(), 0u);
  for (int i = 0; i < 100; ++i) rig.Cycle();
  EXPECT_EQ(FramesSent(rig), 0u);
  EXPECT_EQ(rig.link.wakes, 0);
}

TEST(ImmediateSend, AFullQueueDropsTheNewSend) {
  EngineRig rig;
  for (std::size_t i = 0; i < CommEngine::kImmediateQueueSize + 3; ++i) {
    rig.engine.Immediate06H(0x0084, static_cast<std::uint16_t>(i));
  }
  EXPECT_EQ(rig.engine.QueuedImmediates(), CommEngine::kImmediateQueueSize);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.QueuedImmediates() == 0; }));
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == CommEngine::kImmediateQueueSize; }));
  for (int i = 0; i < 50; ++i) rig.Cycle();
  const auto frames = rig.sink.Frames();
  ASSERT_EQ(frames.size(), CommEngine::kImmediateQueueSize);
  EXPECT_EQ(ReadU16BE(&frames.back().bytes[4]), CommEngine::kImmediateQueueSize - 1);
}

TEST(ImmediateSend, WaitsForTheBlockInFlightAndIsNeverTakenForIt) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  // The block 0x2001 is answered late (but within its limit): the acquisition block is
  // clicked while the engine waits for it.
  rig.peer.late_ms = 300;
  rig.FaultOn("01 03 20 01", Fault::Late);
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 3; }));
  rig.engine.Immediate10H(0x01FF, 16, kAcquisition);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.WaveReady(); }));

  const auto heads = rig.FrameHeads();
  EXPECT_EQ(heads[2], "01 03 20 01 02 00");
  EXPECT_EQ(heads[3], "01 10 01 FF 00 10");
  EXPECT_EQ(heads[4], "01 03 20 02 02 00");
  EXPECT_TRUE(CaptureIs(rig.engine.TakeCapture(), 1, 1024));
}

TEST(ImmediateSend, ALateEchoIsNotCountedAsTheNextBlock) {
  EngineRig rig;
  rig.inputs.auto_read_wave = true;
  // The 10H echo comes after the engine has given up on it and asked for block 0x2002.
  rig.peer.late_ms = 1500;
  rig.peer.fault = [](const std::vector<std::uint8_t>& request, int) {
    const std::string head = testing::HexHead(request, 4);
    return head == "01 10 01 FF" || head == "01 03 20 02" ? Fault::Late : Fault::None;
  };
  ASSERT_TRUE(rig.RunUntil([&] { return FramesSent(rig) == 3; }));
  rig.engine.Immediate10H(0x01FF, 16, kAcquisition);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.WaveReady(); }));
  EXPECT_TRUE(CaptureIs(rig.engine.TakeCapture(), 1, 1024));
}

TEST(ImmediateSend, GoesOutBetweenATakenCommandAndItsSendWhichKeepsItsOwnCopy) {
  EngineRig rig;
  rig.engine.PostWrite06H(0x0143, 1);
  rig.engine.CommTask();  // takes the command: LastRequest names 0x0143
  ASSERT_EQ(rig.engine.CommStep(), step::kPosted06H);
  rig.engine.Immediate06H(0x020E, 0);
  ASSERT_TRUE(
      rig.RunUntil([&] { return FramesSent(rig) == 2 && rig.engine.CommStep() == step::kIdle; }));
  EXPECT_EQ(rig.FrameHeads(), (std::vector<std::string>{"01 06 02 0E 00 00", "01 06 01 43 00 01"}));
}

TEST(ImmediateSend, ASendThatRaisesInTheEngineIsDroppedNotRepeated) {
  struct RaisingSink : FrameSink {
    void SendFrame(const std::uint8_t*, std::size_t) override {
      ++sends;
      throw LinkAddressError("bad port");
    }
    void BroadcastFrame(const std::uint8_t*, std::size_t) override {}
    int sends = 0;
  } sink;
  testing::FakeClock clock;
  testing::FakeInputs inputs;
  testing::FakeOutputs outputs;
  testing::FakeLinkControl link;
  ExchangeInFlight in_flight;
  RequestBuilder builder(sink, in_flight);
  DeviceState state;
  CommEngine engine(builder, in_flight, inputs, outputs, clock, link, state);
  engine.Immediate06H(0x020E, 0);
  EXPECT_THROW(engine.CommTask(), LinkAddressError);
  engine.CommTask();
  EXPECT_EQ(sink.sends, 1);
  // A posted write whose send raises stays in its step and is tried again.
  engine.PostWrite06H(0x0143, 1);
  engine.CommTask();
  EXPECT_THROW(engine.CommTask(), LinkAddressError);
  EXPECT_EQ(engine.CommStep(), step::kPosted06H);
  EXPECT_THROW(engine.CommTask(), LinkAddressError);
  EXPECT_EQ(sink.sends, 3);
}

// Posts and immediate sends come from the UI thread while the engine steps on its own: the
// immediates go out in the order given, and the last post is the one that is sent last.
TEST(ImmediateSend, PostsAndImmediatesFromAnotherThreadWhileTheEngineRuns) {
  struct InstantSink : FrameSink {
    void SendFrame(const std::uint8_t* bytes, std::size_t n) override {
      frames.emplace_back(bytes, bytes + n);
    }
    void BroadcastFrame(const std::uint8_t*, std::size_t) override {}
    std::vector<std::vector<std::uint8_t>> frames;  // engine thread only
  } sink;
  struct ThreadSafeLink : LinkControl {
    bool CanSendNow(bool) override { return true; }
    void ReopenSerial() override {}
    void Wake() override { ++wakes; }
    std::atomic<int> wakes{0};
  } link;
  testing::FakeClock clock;
  testing::FakeInputs inputs;
  testing::FakeOutputs outputs;
  ExchangeInFlight in_flight;
  RequestBuilder builder(sink, in_flight);
  DeviceState state;
  CommEngine engine(builder, in_flight, inputs, outputs, clock, link, state);

  constexpr int kRounds = 2000;
  std::atomic<bool> done{false};
  std::thread ui([&] {
    for (int i = 1; i <= kRounds; ++i) {
      engine.PostWrite06H(0x0143, static_cast<std::uint16_t>(i));
      // A full queue drops the send; wait for room so that none is lost here.
      while (engine.QueuedImmediates() == CommEngine::kImmediateQueueSize) {
        std::this_thread::yield();
      }
      engine.Immediate06H(0x0084, static_cast<std::uint16_t>(i));
    }
    done = true;
  });
  // The engine's cycles: each answer is parsed before the next step, as by EngineCycle.
  std::size_t answered = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    engine.CommTask();
    if (sink.frames.size() > answered) {
      answered = sink.frames.size();
      in_flight.SetReplyOk(1);
    }
    clock.Advance(1);
    if (done && engine.QueuedImmediates() == 0 && !engine.CommandPosted() &&
        engine.CommStep() == step::kIdle) {
      break;
    }
  }
  ui.join();
  engine.CommTask();  // the answer of the last immediate

  int last_immediate = 0, last_post = 0;
  for (const auto& f : sink.frames) {
    const std::uint16_t reg = ReadU16BE(&f[2]);
    const int value = ReadU16BE(&f[4]);
    if (reg == 0x0084) {
      EXPECT_GT(value, last_immediate);
      last_immediate = value;
    } else {
      EXPECT_GT(value, last_post);
      last_post = value;
    }
  }
  EXPECT_EQ(last_post, kRounds);
  EXPECT_EQ(last_immediate, kRounds);
  EXPECT_EQ(link.wakes, 2 * kRounds);
}

}  // namespace
}  // namespace velmax
