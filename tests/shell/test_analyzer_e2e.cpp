// SPDX-License-Identifier: GPL-3.0-or-later
// The "网络分析" tab of the real window against norvane-sim with a first-order low-pass of
// 1 kHz between its DAC and CH2: a sweep started while acquisition runs stops it (and says so),
// finds the corner within 3 % and -45° within 3°, and gives the scope its acquisition back;
// "停止扫描" ends a second sweep at once with its points kept; the CSV holds every point; a
// lost answer or a refused generator block ends a sweep with the points measured before it.
#include <QApplication>
#include <QCheckBox>
#include <QDir>

#include "analyzer/analyzer_module.h"
#include "link_fixture.h"
#include "scope/scope_module.h"
#include "support/analyzer_driver.h"
#include "support/sim_process.h"
#include "widgets/status_notice.h"

namespace velmax {
namespace {

constexpr int kDeadlineMs = 120000;  // generous: a sweep on two loaded cores
constexpr double kCornerHz = 1000.0;

class AnalyzerOverSim : public testing::LinkedWindows {
 protected:
  // A sweep of 100, 1000 and 10000 Hz against the low-pass whose third generator block meets
  // `fault`; returns once the sweep has ended.
  void SweepMeeting(const std::string& fault) {
    sim_ = std::make_unique<testing::SimProcess>(
        std::vector<std::string>{"--dut", "rc-lowpass:1000", "--fault", fault});
    ASSERT_NE(sim_->Port(), 0);
    WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
    CreateWindows(sim_->Port());
    Window().ShowAnalyzerPage();
    Sweep().SetSweep(100, 10000, 3, "对数");
    Sweep().Start();
    ASSERT_TRUE(testing::PumpUntil([&] { return !Module().Sweeping(); }, kDeadlineMs));
  }
  std::unique_ptr<testing::SimProcess> sim_;
  testing::AnalyzerDriver Sweep() const { return testing::AnalyzerDriver(form1_); }
  AnalyzerModule& Module() const { return form1_->Analyzer(); }
};

TEST_F(AnalyzerOverSim, SweepOfTheLowPassFindsItsCornerAndStopKeepsThePoints) {
#ifndef NORVANE_SIM_PATH
  GTEST_SKIP() << "norvane-sim is not built";
#else
  testing::SimProcess sim({"--dut", "rc-lowpass:1000"});
  ASSERT_NE(sim.Port(), 0);
  WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
  CreateWindows(sim.Port());
  form1_->resize(1280, 720);
  form1_->show();

  // Acquisition runs when the sweep starts: the sweep stops it and says so.
  int drawn = 0;
  QObject::connect(&form1_->Scope(), &ScopeModule::CaptureDrawn, [&] { ++drawn; });
  Scope().StartAcquisition();
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn >= 1; }, kDeadlineMs));

  Window().ShowAnalyzerPage();
  // 21 log points over two decades play 100, 1000 and 10000 Hz exactly.
  Sweep().SetSweep(100, 10000, 21, "对数");
  Sweep().SetVpp(4000);
  Sweep().Start();
  EXPECT_TRUE(Module().Sweeping());
  EXPECT_EQ(Sweep().StatusLine()->text(), AnalyzerModule::AcquisitionStoppedText());
  EXPECT_FALSE(Scope().AutoReadBox()->isChecked());
  EXPECT_FALSE(Sweep().StartButton()->isEnabled());
  ASSERT_TRUE(testing::PumpUntil([&] { return !Module().Sweeping(); }, kDeadlineMs))
      << Sweep().ProgressLabel()->text().toStdString();
  EXPECT_EQ(Sweep().StatusLine()->text(), AnalyzerModule::DoneText(21))
      << dialogs_.messages.join('\n').toStdString();
  ASSERT_EQ(Module().Points().size(), 21u);
  const auto& corner = Module().Corner();
  ASSERT_TRUE(corner.has_value());
  EXPECT_NEAR(corner->frequency_hz, kCornerHz, 0.03 * kCornerHz);
  EXPECT_NEAR(corner->phase_deg, -45.0, 3.0);
  EXPECT_FALSE(Sweep().CornerLabel()->text().isEmpty());
  // A decade above the corner, -20 dB.
  const bode::Point& decade = Module().Points().back();
  EXPECT_EQ(decade.frequency_hz, 10000);
  ASSERT_TRUE(decade.gain_db.has_value());
  EXPECT_NEAR(*decade.gain_db, -20.0, 1.0);
  // The scope has its acquisition back.
  EXPECT_TRUE(Scope().AutoReadBox()->isChecked());
  const int before = drawn;
  EXPECT_TRUE(testing::PumpUntil([&] { return drawn > before; }, kDeadlineMs));

  // The cursor reads where the pointer is.
  Module().Plot().PlaceCursor(kCornerHz);
  EXPECT_TRUE(Sweep().CursorLabel()->text().contains("1000.0 Hz"))
      << Sweep().CursorLabel()->text().toStdString();

  // The CSV: a header and one line per point.
  dialogs_.next_save_name = FilePath("bode.csv");
  Sweep().ExportCsv();
  EXPECT_EQ(ReadFile("bode.csv").trimmed().split('\n').size(), 22);
  dialogs_.next_save_name = FilePath("bode.png");
  Sweep().SaveImage();
  EXPECT_TRUE(ReadFile("bode.png").startsWith("\x89PNG"));
  EXPECT_TRUE(form1_->Notice().text().contains("bode.png"))
      << form1_->Notice().text().toStdString();
  if (const QString folder = qEnvironmentVariable("VELMAX_BODE_SCREENSHOT_DIR");
      !folder.isEmpty()) {
    QDir().mkpath(folder);
    form1_->grab().save(folder + "/bode.png");
  }

  // "停止扫描" ends a long sweep at once, with the points measured so far.
  Scope().Stop();
  Sweep().SetSweep(100, 10000, 200, "对数");
  Sweep().Start();
  ASSERT_TRUE(testing::PumpUntil([&] { return Module().Points().size() >= 3; }, kDeadlineMs));
  Sweep().Stop();
  EXPECT_FALSE(Module().Sweeping());
  const std::size_t kept = Module().Points().size();
  EXPECT_GE(kept, 3u);
  EXPECT_LT(kept, 200u);
  EXPECT_EQ(Sweep().StatusLine()->text(), AnalyzerModule::StoppedText(static_cast<int>(kept)));
  EXPECT_TRUE(Sweep().StartButton()->isEnabled());
  EXPECT_FALSE(Scope().AutoReadBox()->isChecked());  // it was stopped before this sweep
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  EXPECT_TRUE(dialogs_.exceptions.isEmpty()) << dialogs_.exceptions.join('\n').toStdString();
#endif
}

// The answer to the third generator block is lost, as on a pulled cable: the sweep ends at
// once with the two points it measured and says so.
TEST_F(AnalyzerOverSim, ALostLinkEndsTheSweepWithThePointsSoFar) {
#ifndef NORVANE_SIM_PATH
  GTEST_SKIP() << "norvane-sim is not built";
#else
  SweepMeeting("drop@fn=10,reg=256,nth=3");
  EXPECT_EQ(Module().Points().size(), 2u);
  EXPECT_EQ(Sweep().StatusLine()->text(), AnalyzerModule::LinkLostText(2));
  EXPECT_TRUE(Sweep().StartButton()->isEnabled());
#endif
}

// The instrument refuses the third generator block: the line names its frequency.
TEST_F(AnalyzerOverSim, ARefusedGeneratorBlockEndsTheSweepNamingItsFrequency) {
#ifndef NORVANE_SIM_PATH
  GTEST_SKIP() << "norvane-sim is not built";
#else
  SweepMeeting("exception:3@fn=10,reg=256,nth=3");
  EXPECT_EQ(Module().Points().size(), 2u);
  EXPECT_EQ(Sweep().StatusLine()->text(), AnalyzerModule::RefusedText(10000, 2));
#endif
}

}  // namespace
}  // namespace velmax
