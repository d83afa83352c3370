// SPDX-License-Identifier: GPL-3.0-or-later
// The whole link with its engine thread over a pty that delivers every answer as a USB serial
// port does: 64-byte pieces with gaps of 1 to 5 ms. Captures and the calibration block must
// arrive sample for sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/engine_steps.h"
#include "link/link_session.h"
#include "support/engine_fakes.h"
#include "support/eventually.h"
#include "support/fake_link_io.h"
#include "support/pty_instrument.h"

namespace velmax {
namespace {

using namespace velmax::testing;

// Lines for the calibration window, kept across threads.
class CalibLines : public ReplyView {
 public:
  void ShowStatus(const DeviceStatus&) override {}
  void ShowRawReadings(const DeviceStatus&) override {}
  void ShowSearchReply(const DeviceStatus&) override {}
  void AddCalibLine(const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  void AddSystemLine(const std::string&) override {}
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

struct PiecesFixture : ::testing::Test {
  PiecesFixture()
      : instrument({64, {1000, 2000, 3000, 4000, 5000}, 0, {}}),
        session(inputs, outputs, view, clock, LinkSettings{"127.255.255.255"}) {
    inputs.comm_port_index = 2;  // USB
    session.Serial().SetPortName(instrument.SlavePath());
    session.Serial().SetActive(true);
  }
  ~PiecesFixture() override { session.Stop(); }

  PtyInstrument instrument;
  FakeLinkInputs inputs;
  FakeLinkOutputs outputs;
  CalibLines view;
  SystemClock clock;
  LinkSession session;
};

TEST_F(PiecesFixture, A16KCaptureInPiecesArrivesSampleForSample) {
  constexpr std::uint32_t kSamples = 16384;
  inputs.sample_count = kSamples;
  inputs.auto_read_wave = true;
  session.Start();
  EngineCommands& commands = session.Commands();
  // A read-out may run into a CH2 block's 100 ms limit on a loaded machine; it then starts
  // over, and only a whole capture is ever handed over.
  ASSERT_TRUE(Eventually([&] { return commands.WaveReady(); }));
  inputs.auto_read_wave = false;
  const Capture& capture = commands.TakeCapture();
  ASSERT_EQ(capture.sample_count, kSamples);
  // The read-out that was handed over started with the capture the instrument counted then.
  const float first = capture.ch1[0];
  const int taken = static_cast<int>(first / 1000000.0f);
  std::uint32_t wrong = 0;
  for (std::uint32_t i = 0; i < kSamples; ++i) {
    wrong += capture.ch1[i] != PeerSample(taken, 1, i);
    wrong += capture.ch2[i] != PeerSample(taken, 2, i);
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_TRUE(outputs.SystemLines().empty());
}

TEST_F(PiecesFixture, TheCalibrationBlockInPiecesIsDecodedAsInOneRead) {
  session.Start();
  session.Commands().PostRead03H(reg::kCalibBlock, reg::kCalibBlockCount);
  ASSERT_TRUE(Eventually([&] {
    return session.InFlight().ReplyOk() == 1 && session.Commands().CommStep() == step::kIdle;
  }));

  // The same answer in one piece, decoded directly.
  RecordingSink sink;
  ExchangeInFlight in_flight;
  RequestBuilder builder(sink, in_flight);
  builder.Request03H(reg::kCalibBlock, reg::kCalibBlockCount);
  const auto answer = instrument.AnswerTo(sink.Frames().back().bytes);
  ASSERT_EQ(answer.size(), reg::ReadReplyBytes(reg::kCalibBlockCount));
  DeviceState state;
  FakeView direct;
  RxBuffer rx;
  ReplyParser parser(in_flight, state, direct, rx);
  rx.Append(answer.data(), answer.size());
  parser.ParseReceived(true);
  ASSERT_FALSE(direct.calib_lines.empty());
  EXPECT_EQ(view.Lines(), direct.calib_lines);
}

}  // namespace
}  // namespace velmax
