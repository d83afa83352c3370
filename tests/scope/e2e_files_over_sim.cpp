// SPDX-License-Identifier: GPL-3.0-or-later
// The "文件" menu's files in the real main window against the virtual instrument over loopback
// UDP: a capture exported, reopened without any instrument and exported again is the same
// file byte for byte; a setup saved after setting the controls by hand, opened in a fresh
// window, sends the instrument exactly the writes the hands did; a setup with one bad line
// names it and changes nothing; "启动时恢复上次的设置" brings the last setup back at start.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <vector>

#include "core/capture_file.h"
#include "core/setup_file.h"
#include "outputs/outputs_module.h"
#include "scope/capture_tools.h"
#include "scope/display_rules.h"
#include "scope/scope_module.h"
#include "shell/setup_files.h"
#include "sim_server.h"
#include "support/settled_writes.h"
#include "widgets/radio_group.h"
#include "windows_over_sim.h"

namespace velmax {
namespace {

using testing::Frames;

class FilesOverSim : public testing::WindowsOverSim {
 protected:
  void Settle() { testing::Settle(*form1_); }
  Frames WritesSince(std::size_t from) { return testing::WritesSince(sim_.Writes(), from); }
  void Restart(std::uint16_t port) {
    form1_->close();
    program_.reset();
    CreateWindows(port);
    form1_->show();
  }

  testing::SimServer sim_;
};

TEST_F(FilesOverSim, ACaptureExportedReopenedWithoutTheInstrumentAndExportedAgainIsTheSameFile) {
  CreateWindows(sim_.Port());
  form1_->show();
  ScopeModule& scope = form1_->Scope();
  int drawn = 0;
  QObject::connect(&scope, &ScopeModule::CaptureDrawn, [&] { ++drawn; });
  // The start traces are marked as an example until the first capture.
  EXPECT_EQ(scope.Chart1().Note(), "示例波形：尚未收到采集");
  Scope().SetRate("1M");
  Scope().SetDepth("4K");
  Scope().StartAcquisition();
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn >= 1; }, 30000));
  Scope().Stop();
  EXPECT_EQ(scope.Chart1().Note(), "");
  dialogs_.next_save_name = FilePath("first.csv");
  Scope().ExportData();
  const QByteArray first = ReadFile("first.csv");
  ASSERT_FALSE(first.isEmpty());

  // No instrument at all: USB chosen, no port open.
  WriteFile("app.ini", "[Main]\nCommInterface=2\nSerialPortPath=/nonexistent/ttyACM9\n");
  Restart(30010);
  ScopeModule& offline = form1_->Scope();
  dialogs_.next_file_name = FilePath("first.csv");
  Window().OpenCaptureAction()->trigger();
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  // The chart says which file it shows, and that no instrument is read.
  EXPECT_EQ(offline.Chart1().Note(), "波形文件 first.csv（未读取仪器）");
  CaptureFile file;
  ASSERT_EQ(ReadCaptureFile(std::string_view(first.constData(), first.size()), file), "");
  EXPECT_EQ(Trace(offline.WaveCH1()), file.ch1);
  EXPECT_EQ(Trace(offline.WaveCH2()), file.ch2);
  EXPECT_EQ(offline.Chart1().Point(offline.WaveCH1(), 4095).x(), 4095.0);  // 1 us apart
  // Measured: the instrument's 1 kHz test square on CH2, four periods in 4K at 1M.
  const ChannelMeasurements& ch2 = form1_->Captures().Measurements().Measured(2);
  EXPECT_EQ(ch2.samples, 4096u);
  ASSERT_TRUE(ch2.frequency_hz.has_value());
  EXPECT_NEAR(*ch2.frequency_hz, 1000.0, 1.0);
  dialogs_.next_save_name = FilePath("again.csv");
  Scope().ExportData();
  EXPECT_EQ(ReadFile("again.csv"), first);

  // A file that is not one: the message names the file and the line; the view stays.
  WriteFile("other.csv", "# Velmax capture\n# local_time: yesterday\n");
  dialogs_.next_file_name = FilePath("other.csv");
  Window().OpenCaptureAction()->trigger();
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].toStdString(),
            "无法打开波形文件 other.csv：line 2: local_time is not a time");
  EXPECT_EQ(dialogs_.warnings, dialogs_.messages);  // the warning's box, not a plain message
  EXPECT_EQ(Trace(offline.WaveCH1()), file.ch1);
  dialogs_.next_save_name = FilePath("third.csv");
  Scope().ExportData();
  EXPECT_EQ(ReadFile("third.csv"), first);

  // A setup opened while the port is closed sets every control all the same.
  WriteFile("offline.vsetup", "# Velmax setup\ndepth = 3\ntvcc = 5\ndisplay_ch1_offset = 20\n");
  dialogs_.next_file_name = FilePath("offline.vsetup");
  Window().OpenSetupAction()->trigger();
  ASSERT_TRUE(testing::PumpUntil([&] { return !form1_->Setups().Applying(); }, 30000));
  EXPECT_EQ(Scope().DepthBox()->currentText(), "8K");
  EXPECT_EQ(Outputs().TvccBox()->currentText(), "2.8");
  EXPECT_EQ(Scope().OffsetBar(1)->value(), 20);
  EXPECT_EQ(dialogs_.messages.size(), 1);

  // A setup saved while the range placed CH1's axis brings the range's axis back, not the
  // height of "原始大小": the axis and the range buttons agree.
  Scope().OffsetBar(1)->setValue(50);
  ChartView& chart = offline.Chart1();
  ASSERT_EQ(chart.AxisMaximum(ChartAxis::Left), 14.0);
  dialogs_.next_save_name = FilePath("ranges");
  Window().SaveSetupAction()->trigger();
  EXPECT_FALSE(ReadFile("ranges.vsetup").contains("display_height_steps"));
  dialogs_.next_file_name = FilePath("ranges.vsetup");
  Window().OpenSetupAction()->trigger();
  ASSERT_TRUE(testing::PumpUntil([&] { return !form1_->Setups().Applying(); }, 30000));
  EXPECT_EQ(chart.AxisMinimum(ChartAxis::Left), -14.0);
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Left), 14.0);
  EXPECT_EQ(Scope().RangeGroup(1)->ItemIndex(), 0);
}

TEST_F(FilesOverSim, AnOpenedSetupSendsWhatSettingTheControlsByHandSent) {
  CreateWindows(sim_.Port());
  form1_->show();
  Settle();
  const std::size_t start = sim_.Writes().size();

  // By hand, in the order the setup applies them: outputs, acquisition, display.
  auto* tvcc = Outputs().TvccBox();
  const std::vector<std::function<void()>> hands = {
      [&] { Outputs().SetWave("2-方波"); },
      [&] { Outputs().VppBox()->setCurrentText("5000"); },
      [&] { Outputs().OffsetBox()->setCurrentText("-300"); },
      [&] { Outputs().FrequencyBox()->setCurrentText("2000"); },
      [&] { Outputs().DutyBox()->setCurrentText("30"); },
      [&] { testing::Choose(Outputs().CountBox(), "3"); },
      [&] { Outputs().VoltageEdit()->setText("1500"); },
      [&] { Outputs().CurrentEdit()->setText("200"); },
      [&] {
        testing::Choose(tvcc, "1.8");
        emit tvcc->activated(tvcc->currentIndex());
      },
      [&] { Scope().SetCurrentRange("1.2A"); },
      [&] { Scope().RangeGroup(1)->SetItemIndex(3); },
      [&] { Scope().RangeGroup(2)->SetItemIndex(5); },
      [&] { Scope().AcButton(1)->click(); },  // CH1 AC
      [&] { Scope().DcButton(2)->click(); },  // CH2 DC
      [&] { Scope().SetRate("5K"); },
      [&] { Scope().SetDepth("4K"); },
      [&] { Scope().SetTriggerChannel("CH2"); },
      [&] { Scope().SetTriggerMode("普通触发"); },
      [&] { Scope().SetTriggerEdge("上升沿"); },
      [&] { Scope().TriggerLevelBar()->setValue(40000); },
      [&] { Scope().TriggerPositionBar()->setValue(30); },
      [&] { Scope().ChannelBox(2)->setChecked(false); },
      [&] {
        Scope().HeightUpButton()->click();
        Scope().HeightUpButton()->click();
      },
      [&] { Scope().OffsetBar(1)->setValue(40); },
      [&] { Scope().OffsetBar(2)->setValue(65); },
  };
  for (const auto& hand : hands) {
    hand();
    Settle();
  }
  const Frames by_hand = WritesSince(start);
  ASSERT_GE(by_hand.size(), 12u);
  dialogs_.next_save_name = FilePath("bench");
  Window().SaveSetupAction()->trigger();
  const QByteArray saved = ReadFile("bench.vsetup");
  SetupValues setup;
  ASSERT_EQ(ParseSetup(saved.toStdString(), setup), "") << saved.toStdString();
  EXPECT_EQ(setup.Get("display_height_steps"), -2);
  EXPECT_EQ(setup.Get("ch1_coupling"), 0);
  EXPECT_EQ(setup.Get("generator_offset_mv"), -300);

  // A fresh window, the setup opened from the tool bar.
  Restart(sim_.Port());
  Settle();
  const std::size_t fresh = sim_.Writes().size();
  dialogs_.next_file_name = FilePath("bench.vsetup");
  Window().OpenSetupToolAction()->trigger();
  Settle();
  EXPECT_EQ(WritesSince(fresh), by_hand);
  EXPECT_EQ(form1_->Setups().Current(), setup);
  EXPECT_EQ(Outputs().VoltageEdit()->text(), "1500");
  EXPECT_EQ(form1_->Scope().HeightHalfSpan(), scope::HeightUp(scope::HeightUp(10.0f)));
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();

  // One bad line among good ones: named, and nothing of the file applied.
  WriteFile("bad.vsetup", "# Velmax setup\ndepth = 0\nsample_rate = 2\ntvcc = 14\n");
  const std::size_t before = sim_.Writes().size();
  dialogs_.next_file_name = FilePath("bad.vsetup");
  Window().OpenSetupAction()->trigger();
  Settle();
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0],
            "无法打开设置文件 bad.vsetup：line 4: tvcc: 14 is outside 0 to 13");
  EXPECT_EQ(form1_->Setups().Current(), setup);
  EXPECT_EQ(WritesSince(before), Frames{});
}

TEST_F(FilesOverSim, TheLastSetupComesBackAtStartOnlyWhenAsked) {
  CreateWindows(sim_.Port());
  form1_->show();
  Settle();
  QAction* restore = Window().RestoreSetupAction();
  EXPECT_TRUE(restore->isCheckable());
  EXPECT_FALSE(restore->isChecked());
  Scope().SetDepth("8K");
  Settle();
  // Not asked: the next start is a first start again, and nothing was kept.
  Restart(sim_.Port());
  Settle();
  EXPECT_EQ(Scope().DepthBox()->currentText(), "1K");
  EXPECT_FALSE(QFile::exists(FilePath(SetupFiles::kLastSetupFile)));
  EXPECT_FALSE(ReadFile("app.ini").contains("RestoreAtStart"));

  Window().RestoreSetupAction()->trigger();
  Scope().SetDepth("8K");
  Scope().OffsetBar(2)->setValue(70);
  Settle();
  Restart(sim_.Port());
  Settle();
  EXPECT_TRUE(Window().RestoreSetupAction()->isChecked());
  EXPECT_EQ(Scope().DepthBox()->currentText(), "8K");
  EXPECT_EQ(Scope().OffsetBar(2)->value(), 70);
  // The depth went to the instrument as a change by hand would send it.
  const Frames writes = sim_.Writes();
  const std::vector<std::uint8_t> depth_write = {0x01, 0x06, 0x02, 0x07, 0x00, 0x03};
  bool sent = false;
  for (const auto& frame : writes) {
    sent = sent || std::equal(depth_write.begin(), depth_write.end(), frame.begin());
  }
  EXPECT_TRUE(sent);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
}

}  // namespace
}  // namespace velmax
