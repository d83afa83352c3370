// SPDX-License-Identifier: GPL-3.0-or-later
// The real windows against the virtual instrument over loopback UDP: "启动采集" in the main
// window, the engine reads captures out, and each drawn trace holds exactly the samples the
// instrument served for one capture it took after the start, on the time axis of the rate.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <chrono>
#include <thread>
#include <vector>

#include "core/scope_tables.h"
#include "scope/scope_module.h"
#include "shell/engine_bridge.h"
#include "shell/link_fixture.h"
#include "sim_server.h"
#include "system/system_tab.h"
#include "windows_over_sim.h"

namespace velmax {
namespace {

class ScopeOverSim : public testing::WindowsOverSim {
 protected:
  static bool Matches(const std::vector<float>& drawn, const std::vector<float>& served) {
    return drawn.size() <= served.size() && std::equal(drawn.begin(), drawn.end(), served.begin());
  }

  // The windows over the simulator, counting the captures drawn and the status replies.
  void CountDrawsAndStatusReplies() {
    CreateWindows(sim_.Port());
    QObject::connect(&form1_->Scope(), &ScopeModule::CaptureDrawn, [this] { ++drawn_; });
    QObject::connect(form_tcp_, &TFormTcp::StatusReceived, [this] { ++status_; });
  }

  testing::SimServer sim_;
  int drawn_ = 0;
  int status_ = 0;
};

TEST_F(ScopeOverSim, StartDrawsTheCapturesTheInstrumentServed) {
  CreateWindows(sim_.Port());
  ScopeModule& scope = form1_->Scope();
  int drawn = 0;
  QObject::connect(&scope, &ScopeModule::CaptureDrawn, [&] { ++drawn; });

  Scope().SetRate("20M");
  Scope().SetDepth("2K");  // the block carries both
  const std::uint32_t before = sim_.Captures();
  Scope().StartAcquisition();
  EXPECT_TRUE(Scope().AutoReadBox()->isChecked());

  // A few captures in a row, each one of those served after the start.
  for (int capture = 1; capture <= 3; ++capture) {
    ASSERT_TRUE(testing::PumpUntil([&] { return drawn >= capture; }, 20000)) << capture;
    const std::vector<float> ch1 = Trace(scope.WaveCH1());
    const std::vector<float> ch2 = Trace(scope.WaveCH2());
    ASSERT_EQ(ch1.size(), 2048u);
    ASSERT_EQ(ch2.size(), 2048u);
    ASSERT_GT(sim_.Captures(), before);
    bool found = false;
    for (const testing::SimServer::Served& served : sim_.LastCaptures()) {
      found = found || (Matches(ch1, served.ch1) && Matches(ch2, served.ch2));
    }
    EXPECT_TRUE(found) << "capture " << capture << " is none the instrument served";
    // CH2 is the instrument's 0 to 2 V test square.
    const auto [low, high] = std::minmax_element(ch2.begin(), ch2.end());
    EXPECT_NEAR(*low, 0.0, 0.2);
    EXPECT_NEAR(*high, 2.0, 0.2);
    ChartView& chart = scope.Chart1();
    for (int i : {0, 1, 1000, 2047}) {
      EXPECT_DOUBLE_EQ(chart.Point(scope.WaveCH1(), i).x(), i * scope::TimeStepUs(16));
    }
  }

  Scope().Stop();
  EXPECT_FALSE(Scope().AutoReadBox()->isChecked());
}

// "单次触发": the mode change starts acquisition and the instrument takes one capture. The
// window reads on while "自动刷新波形" stays ticked, whatever the trigger mode: what a
// read-out brings is the instrument's business (here the capture of the last start, again).
TEST_F(ScopeOverSim, SingleTriggerKeepsReadingWhileAutoRefreshIsTicked) {
  CountDrawsAndStatusReplies();
  ScopeModule& scope = form1_->Scope();
  EngineCommands& engine = form1_->Commands();
  const std::uint32_t before = sim_.Captures();
  Scope().SetTriggerMode("单次触发");
  EXPECT_TRUE(Scope().AutoReadBox()->isChecked());
  ASSERT_TRUE(testing::PumpUntil(
      [&] { return drawn_ >= 1 && engine.CapturesPublished() >= 3; }, 20000));
  EXPECT_EQ(sim_.Captures(), before + 1);
  ASSERT_FALSE(sim_.LastCaptures().empty());
  EXPECT_TRUE(Matches(Trace(scope.WaveCH2()), sim_.LastCaptures().back().ch2));

  // The next start: the instrument's next single capture, read out on and on as well.
  const std::uint64_t published = engine.CapturesPublished();
  Scope().StartAcquisition();
  ASSERT_TRUE(testing::PumpUntil(
      [&] { return sim_.Captures() == before + 2 && engine.CapturesPublished() >= published + 3; },
      20000));
  ASSERT_TRUE(testing::PumpUntil(
      [&] { return Matches(Trace(scope.WaveCH2()), sim_.LastCaptures().back().ch2); }, 20000));
  EXPECT_EQ(sim_.Captures(), before + 2);
  EXPECT_TRUE(Scope().AutoReadBox()->isChecked());
}

// "停止采集": the capture being read out is dropped and no read-out follows. A posted read
// answered after the stop shows that the engine has gone on and came back to rest.
TEST_F(ScopeOverSim, StopEndsTheReadoutsAtOnce) {
  CountDrawsAndStatusReplies();
  Scope().SetDepth("16K");  // long read-outs
  Scope().StartAcquisition();
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn_ >= 2; }, 20000));
  Scope().Stop();
  // Once idle after the click the engine stays so: a read-out running then ends without a
  // capture, unless its last block had already come.
  ASSERT_TRUE(testing::PumpUntil([&] { return form1_->Commands().CommStep() == 0; }, 20000));
  const std::uint64_t published = form1_->Commands().CapturesPublished();
  const std::uint32_t served = sim_.Captures();
  const int status_then = status_;
  form1_->Commands().PostRead03H(0x0008, 24);
  ASSERT_TRUE(testing::PumpUntil([&] { return status_ > status_then; }, 20000));
  EXPECT_EQ(form1_->Commands().CapturesPublished(), published);
  EXPECT_EQ(sim_.Captures(), served);
  // The last one published before the rest is drawn_; nothing is left waiting after it.
  EXPECT_TRUE(testing::PumpUntil([&] { return !form1_->Commands().WaveReady(); }, 20000));
}

// Captures come while the UI thread is busy elsewhere: one notice waits for all of them and
// the scope draws one of the newest; at the end of a run of captures the last is drawn, so no
// notice was lost on the way.
TEST_F(ScopeOverSim, TheNewestCaptureIsDrawnAndTheLastIsNeverLeftWaiting) {
  CountDrawsAndStatusReplies();
  int notices = 0;
  QObject::connect(form_tcp_, &TFormTcp::CaptureReady, [&] { ++notices; });
  ScopeModule& scope = form1_->Scope();
  EngineCommands& engine = form1_->Commands();
  Scope().SetDepth("1K");
  Scope().StartAcquisition();
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn_ >= 1; }, 20000));

  constexpr int kRun = 40;
  constexpr std::uint64_t kHeld = 20;
  sim_.KeepEveryCapture(1024);
  // Read before the limit: the engine may take it and publish one of its run at once.
  const std::uint64_t published = engine.CapturesPublished();
  engine.LimitCaptures(kRun);
  // Captures published with no event handled meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (engine.CapturesPublished() < published + kHeld &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(engine.CapturesPublished(), published + kHeld);
  const std::size_t served_then = sim_.EveryCapture().size();
  const int notices_then = notices;
  const int drawn_then = drawn_;
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn_ > drawn_then; }, 20000));
  EXPECT_LE(notices - notices_then, 1);
  // The newest when the spell ended, or newer (one more may have been on its way then).
  const std::vector<testing::SimServer::Served> served = sim_.EveryCapture();
  std::size_t drawn_index = served.size();
  for (std::size_t i = served.size(); i-- > 0 && drawn_index == served.size();) {
    if (Matches(Trace(scope.WaveCH1()), served[i].ch1)) drawn_index = i;
  }
  ASSERT_LT(drawn_index, served.size()) << "the capture drawn is none the instrument served";
  EXPECT_GE(drawn_index + 2, served_then);

  // The run's last capture is drawn and nothing is left waiting.
  ASSERT_TRUE(testing::PumpUntil(
      [&] {
        return engine.CapturesPublished() >= published + kRun && !engine.WaveReady() &&
               Matches(Trace(scope.WaveCH1()), sim_.LastCaptures().back().ch1) &&
               Matches(Trace(scope.WaveCH2()), sim_.LastCaptures().back().ch2);
      },
      30000))
      << "published " << engine.CapturesPublished() - published << " waiting " << engine.WaveReady()
      << " served " << sim_.EveryCapture().size() << " drawn " << drawn_ << " notices " << notices
      << " effects " << form_tcp_->WaitingEffects() << " last "
      << Matches(Trace(scope.WaveCH1()), sim_.LastCaptures().back().ch1);
  EXPECT_LT(notices, drawn_ + 2);
  Scope().Stop();
}

// An address the link cannot use: the press shows why, and acquisition is not switched on.
TEST_F(ScopeOverSim, StartWithAnUnusableAddressSaysSoAndStaysOff) {
  CreateWindows(sim_.Port());
  form1_->System().InstrumentAddress()->setText("127.0.0.300");
  auto* start = Scope().StartButton();
  // Through the application's event dispatch, as a user's click arrives.
  const QPoint middle = start->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, middle, start->mapToGlobal(middle), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, middle, start->mapToGlobal(middle),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(start, &press);
  QApplication::sendEvent(start, &release);
  ASSERT_EQ(dialogs_.exceptions.size(), 1);
  EXPECT_TRUE(dialogs_.exceptions[0].contains("127.0.0.300"))
      << dialogs_.exceptions[0].toStdString();
  EXPECT_FALSE(Scope().AutoReadBox()->isChecked());
}

}  // namespace
}  // namespace velmax
