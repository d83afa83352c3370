// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window against the installed-style virtual instrument: "帮助 → 连接虚拟仪器"
// starts the built norvane-sim on loopback and points the link at it; captures of 16K at 1M
// then fill the time axis (16.4 ms), the steady CH1 level reads no frequency while the 1 kHz
// test square on CH2 reads its period in the unit of the rate; the exports, the clock and the
// refused search say what happened where the user looks; closing the window stops the program
// and keeps the user's own link for the next start.
#include <signal.h>
#include <sys/types.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "core/measurements.h"
#include "lua/lua_module.h"
#include "link_fixture.h"
#include "maintenance/maintenance_module.h"
#include "platform/virtual_instrument.h"
#include "scope/capture_export.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"
#include "support/udp_peer.h"
#include "widgets/status_notice.h"

namespace velmax {
namespace {

constexpr int kDeadlineMs = 30000;  // generous: the machine may be busy

class FeedbackOverSim : public testing::LinkedWindows {
 protected:
  QString Notice() { return form1_->Notice().text(); }
};

TEST_F(FeedbackOverSim, VirtualInstrumentCapturesAndFeedback) {
#ifndef NORVANE_SIM_PATH
  GTEST_SKIP() << "norvane-sim is not built";
#else
  // USB at start, as an installed Velmax on a machine without the instrument; the address box
  // holds loopback so that nothing could go anywhere else.
  WriteFile("app.ini", "[Main]\nCommInterface=2\nIPAddr=127.0.0.1\n");
  testing::UdpPeer nobody;  // the port the link points at until the instrument is there
  CreateWindows(nobody.Port());
  form1_->show();
  if (!VirtualInstrument::UsbSerialPortPresent()) {
    EXPECT_EQ(form1_->Notice().Standing(), TForm1::NoUsbHintText());
  }

  // A start on the closed USB port says where the user looks that nothing went out.
  EXPECT_EQ(Scope().StateLabel()->text(), "已停止");
  Scope().StartAcquisition();
  EXPECT_EQ(Scope().StateLabel()->text(), "未采集：链路未打开");
  EXPECT_EQ(Notice(), TForm1::LinkClosedAtStartText());
  Scope().Stop();
  EXPECT_EQ(Scope().StateLabel()->text(), "已停止");

  form1_->Sim().SetProgram(QString::fromUtf8(NORVANE_SIM_PATH));
  form1_->ConnectSimAction()->trigger();
  ASSERT_TRUE(testing::PumpUntil([&] { return form1_->Sim().Port() != 0; }, kDeadlineMs));
  const std::uint16_t port = form1_->Sim().Port();
  EXPECT_EQ(SystemTab().InterfaceBox()->currentText(), "0-以太网");
  EXPECT_EQ(SystemTab().InstrumentAddressEdit()->text(), "127.0.0.1");
  EXPECT_EQ(SystemTab().ScanPortEdit()->text(), QString::number(port));
  EXPECT_EQ(Notice(), TForm1::SimConnectedText(port));
  EXPECT_TRUE(form1_->Notice().Standing().isEmpty());  // on UDP now: no USB hint
  const qint64 sim_pid = form1_->Sim().ProcessId();
  ASSERT_GT(sim_pid, 0);

  // Captures of 16K at 1M: the time axis spans the capture, not the start-up 1.2 ms.
  ScopeModule& scope = form1_->Scope();
  int drawn = 0;
  QObject::connect(&scope, &ScopeModule::CaptureDrawn, [&] { ++drawn; });
  Scope().SetRate("1M");
  Scope().SetDepth("16K");
  EXPECT_EQ(Scope().TriggerVoltsLabel()->text(), "0.000V");
  Scope().StartAcquisition();
  EXPECT_EQ(Scope().StateLabel()->text(), "采集中（自动触发）");
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn >= 2; }, kDeadlineMs));
  ChartView& chart = scope.Chart1();
  EXPECT_NEAR(chart.AxisMinimum(ChartAxis::Bottom), 0, 1e-9);
  EXPECT_NEAR(chart.AxisMaximum(ChartAxis::Bottom) / 1000.0, 16.4, 0.05);

  // CH1 holds the DAC's steady level with the front end's noise: no frequency; CH2's square
  // reads 1 kHz, its period in ms like every period at 1M.
  const MeasurementTable& table = form1_->Captures().Measurements();
  EXPECT_FALSE(table.Measured(1).frequency_hz.has_value());
  QTableWidget* cells = Scope().MeasurementTable();
  EXPECT_EQ(cells->item(0, static_cast<int>(MeasurementRow::Frequency))->text(), "--");
  EXPECT_EQ(cells->item(0, static_cast<int>(MeasurementRow::Period))->text(), "--");
  ASSERT_TRUE(table.Measured(2).frequency_hz.has_value());
  EXPECT_NEAR(*table.Measured(2).frequency_hz, 1000.0, 1.0);
  const QString period = cells->item(1, static_cast<int>(MeasurementRow::Period))->text();
  EXPECT_EQ(period.toStdString(), MeasurementText(table.Measured(2), MeasurementRow::Period, "V"));
  EXPECT_TRUE(period.endsWith("ms")) << period.toStdString();  // "1.000ms", never "999.9xxus"

  // The search refused while captures run says so under its button and in the status bar.
  MaintenanceTab().Search();
  EXPECT_EQ(MaintenanceTab().ResultLabel()->text(), "请关闭自动刷新波形再开始扫描");
  EXPECT_EQ(Notice(), "请关闭自动刷新波形再开始扫描");

  // The exports say where their files went.
  dialogs_.next_save_name = FilePath("capture.csv");
  Scope().ExportData();
  EXPECT_EQ(Notice(), CaptureExport::DataWrittenText(FilePath("capture.csv")));
  dialogs_.next_save_name = FilePath("chart.png");
  Scope().SaveImage();
  EXPECT_EQ(Notice(), CaptureExport::PictureWrittenText(FilePath("chart.png")));
  EXPECT_TRUE(ReadFile("chart.png").startsWith("\x89PNG"));
  Scope().Stop();

  // "同步时钟" on the system tab shows its result beside the button.
  MaintenanceTab().SetClock();
  QLabel* clock = MaintenanceTab().ClockResultLabel();
  ASSERT_TRUE(testing::PumpUntil([&] { return clock->text() == "写寄存器成功"; }, kDeadlineMs))
      << clock->text().toStdString();
  EXPECT_TRUE(form1_->Lua().Console()->toPlainText().contains("写寄存器成功"));
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();

  // Closing Velmax stops the virtual instrument, and keeps the link the user had before it
  // (USB here), not the port that closed with it.
  form1_->close();
  program_.reset();
  form1_ = nullptr;
  EXPECT_NE(kill(static_cast<pid_t>(sim_pid), 0), 0) << "norvane-sim still runs";
  const QByteArray ini = ReadFile("app.ini");
  EXPECT_TRUE(ini.contains("CommInterface=2")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("UDPPort=" + QByteArray::number(nobody.Port()))) << ini.toStdString();
#endif
}

}  // namespace
}  // namespace velmax
