// SPDX-License-Identifier: GPL-3.0-or-later
// The windows over the USB link against norvane-sim on its pty: captures run, the cable is
// pulled in the middle of them, the status line and Memo1 tell, and once the instrument is
// back at the same path the captures go on without a restart.
#include <unistd.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "link_fixture.h"
#include "shell/serial_group.h"

#ifdef NORVANE_SIM_PATH
#include "support/sim_process.h"
#endif

namespace velmax {
namespace {

class ShellSerialOverSim : public testing::LinkedWindows {
 protected:
  QString PortLine() { return form1_->findChild<QLabel*>("LabelPort")->text(); }
  QString Memo1() { return form1_->findChild<QPlainTextEdit*>("Memo1")->toPlainText(); }
  static int Occurrences(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
  }
};

TEST_F(ShellSerialOverSim, CapturesResumeAfterTheCableIsPulledAndPluggedBackIn) {
#ifndef NORVANE_SIM_PATH
  GTEST_SKIP() << "needs norvane-sim (built with VELMAX_BUILD_SIM)";
#else
  char folder_template[] = "/tmp/velmax-usb-XXXXXX";
  const std::string folder = ::mkdtemp(folder_template);
  const std::string pty_path = folder + "/ttyNorvane";
  velmax::testing::SimProcess sim(
      {"--print-port", "0", "--pty", pty_path, "--unplug-for", "1.5", "-v"});
  ASSERT_NE(sim.Port(), 0);
  WriteFile("app.ini", QByteArray("[Main]\nCommInterface=2\nIPAddr=127.0.0.1\nSerialPortPath=") +
                           QByteArray::fromStdString(pty_path) + "\n");
  CreateWindows(sim.Port());
  form1_->findChild<QPushButton*>("Button101")->click();
  ASSERT_TRUE(PortLine().startsWith("当前串口已打开:" + QString::fromStdString(pty_path)))
      << PortLine().toStdString();
  // Takes each finished capture as the display would, so the next read-out starts.
  QTimer display;
  QObject::connect(&display, &QTimer::timeout, [this] {
    if (form1_->Commands().WaveReady()) form1_->Commands().ClearWaveReady();
  });
  display.start(10);
  form1_->Inputs().SetAutoReadWave(true);

  // Captures run: each reads CH1 from its first block.
  const char kFirstBlock[] = "pty fn 03 reg 2000";
  ASSERT_TRUE(testing::PumpUntil([&] { return sim.Count(kFirstBlock) >= 3; }, 20000))
      << sim.ReadUntil("", 0).substr(0, 3000);

  sim.Signal(SIGUSR1);
  const QString port = QString::fromStdString(pty_path);
  ASSERT_TRUE(testing::PumpUntil([&] { return PortLine().startsWith("当前串口已关闭:"); }, 20000))
      << PortLine().toStdString();
  ASSERT_TRUE(
      testing::PumpUntil([&] { return Memo1().contains(SerialGroup::LostLine(port)); }, 20000));

  // Back at the same path: reopened without a click, and the captures go on.
  const std::size_t replugged = sim.Mark();
  ASSERT_TRUE(testing::PumpUntil([&] { return PortLine().startsWith("当前串口已打开:"); }, 30000))
      << PortLine().toStdString();
  ASSERT_TRUE(testing::PumpUntil([&] { return sim.Count(kFirstBlock, replugged) >= 3; }, 30000));
  const QString log = Memo1();
  EXPECT_EQ(Occurrences(log, SerialGroup::LostLine(port)), 1) << log.toStdString();
  EXPECT_EQ(Occurrences(log, SerialGroup::ReopenedLine(port)), 1) << log.toStdString();

  display.stop();
  form1_->close();
  EXPECT_NE(ReadFile("app.ini").indexOf(QByteArray("SerialPortPath=") +
                                        QByteArray::fromStdString(pty_path)),
            -1);
  form_tcp_.reset();
  EXPECT_EQ(sim.Stop(), 0);
  ::rmdir(folder.c_str());
#endif
}

}  // namespace
}  // namespace velmax
