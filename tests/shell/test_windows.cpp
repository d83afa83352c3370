// SPDX-License-Identifier: GPL-3.0-or-later
// The windows as the user meets them: captions and tabs, the calibration window, the serial
// group over a pseudo-terminal.
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

#include "link/serial_device.h"
#include "link_fixture.h"
#include "platform/serial_settings_dialog.h"
#include "support/pty_peer.h"

namespace velmax {
namespace {

using testing::Hex;
using testing::WithCrc;

class ShellWindows : public testing::LinkedWindows {
 protected:
  QString PortLine() { return SystemTab().PortLabel()->text(); }
};

TEST_F(ShellWindows, CaptionsTabsMenuAndStatusBar) {
  CreateWindows(30010);
  EXPECT_EQ(form1_->windowTitle(), "Norvane多功能开发工具");
  QTabWidget* tabs = form1_->PageControl();
  ASSERT_EQ(tabs->count(), 5);
  EXPECT_EQ(tabs->tabText(0), "示波器");
  EXPECT_EQ(tabs->tabText(1), "逻辑分析仪");
  EXPECT_EQ(tabs->tabText(2), "Lua小程序");
  EXPECT_EQ(tabs->tabText(3), "系统设置");
  EXPECT_EQ(tabs->tabText(4), "网络分析");
  QStringList menus;
  for (QAction* menu : form1_->menuBar()->actions()) {
    menus << menu->text();
    for (QAction* entry : menu->menu()->actions()) menus << entry->text();
  }
  // A separator has no text.
  EXPECT_EQ(menus,
            QStringList({"文件", "打开", "保存", "打开波形", "", "启动时恢复上次的设置", "", "退出",
                         "帮助", "操作说明", "开源网址", "连接虚拟仪器", "语言 / Language"}));
  auto* link_panel = Window().LinkCaption();
  auto* version_panel = Window().VersionPanel();
  ASSERT_TRUE(link_panel && version_panel);
  EXPECT_EQ(link_panel->text(), "联机状态：");
  EXPECT_EQ(link_panel->parentWidget()->width(), 500);
  // After the caption: what the link knows (USB selected, the port closed, nothing sent).
  auto* link_state = Window().LinkState();
  ASSERT_NE(link_state, nullptr);
  EXPECT_TRUE(link_state->text().startsWith("USB ")) << link_state->text().toStdString();
  EXPECT_TRUE(link_state->text().endsWith(" 未打开，尚未通信")) << link_state->text().toStdString();
  EXPECT_EQ(version_panel->text(), "版本：V0.4 ,  2020-05-17");
  EXPECT_EQ(PortLine(), "------");
  EXPECT_EQ(form1_->System().CommPort()->count(), 3);
}

TEST_F(ShellWindows, CalibrationWindowIsHiddenUntilAskedAndDoesNotBlock) {
  CreateWindows(30010);
  form1_->show();
  EXPECT_FALSE(calib_->isVisible());
  EXPECT_EQ(calib_->windowTitle(), "模拟量校准");
  Window().CalibrationButton()->click();
  EXPECT_TRUE(calib_->isVisible());
  EXPECT_FALSE(calib_->isModal());
  EXPECT_TRUE(calib_->windowFlags() & Qt::Tool);  // above its main window
  // Beside the main window where the screen has room, over it where it has none; always on
  // the screen.
  const QRect screen = form1_->screen()->availableGeometry();
  const QRect placed = calib_->frameGeometry();
  EXPECT_TRUE(screen.contains(placed))
      << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height()
      << " on " << screen.width() << "x" << screen.height() << " main "
      << form1_->frameGeometry().y() << " " << form1_->frameGeometry().height();
  EXPECT_TRUE(form1_->isEnabled());
}

TEST_F(ShellWindows, SerialGroupOpensAndClosesAndTheHeldPostGoesOutOnceOpen) {
  testing::PtyPeer pty;
  CreateWindows(30010);  // USB selected (no app.ini), port closed: nothing is sent
  EXPECT_TRUE(form1_->Commands().CommandPosted()) << "the CH2 range write waits";

  dialogs_.next_port_path = pty.SlavePath();
  SystemTab().SerialSettingsButton()->click();
  EXPECT_EQ(dialogs_.serial_dialogs, 1);
  const QString port = QString::fromStdString(pty.SlavePath());
  EXPECT_EQ(PortLine(), "当前串口已关闭:" + port + " 波特率: 2000000   奇偶校验: 无校验");

  SystemTab().OpenSerial();
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  EXPECT_EQ(PortLine(), "当前串口已打开:" + port + " 波特率: 2000000   奇偶校验: 无校验");
  EXPECT_EQ(pty.Read(8), WithCrc(Hex("01 06 02 03 00 00")));

  SystemTab().CloseSerial();
  EXPECT_EQ(PortLine(), "当前串口已关闭:" + port + " 波特率: 2000000   奇偶校验: 无校验");
  SystemTab().CloseSerial();  // closing a closed port is harmless
  EXPECT_TRUE(dialogs_.messages.isEmpty());

  // A port that cannot be opened (a file, not a terminal): the device's own error text in a
  // message box. A missing one is waited for instead (ShellSerialOverSim).
  WriteFile("not-a-tty", "x");
  dialogs_.next_port_path = Folder().toStdString() + "/not-a-tty";
  SystemTab().SerialSettingsButton()->click();
  SystemTab().OpenSerial();
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_FALSE(dialogs_.messages[0].isEmpty());
  EXPECT_TRUE(PortLine().startsWith("当前串口已关闭:"));

  // Closing the main window closes the port and saves its number.
  dialogs_.next_port_path = pty.SlavePath();
  SystemTab().SerialSettingsButton()->click();
  SystemTab().OpenSerial();
  ASSERT_TRUE(form_tcp_->Session().Serial().Active());
  form_tcp_->Session().Serial().SetPortNo(4);
  form1_->close();
  EXPECT_FALSE(form_tcp_->Session().Serial().Active());
  EXPECT_NE(ReadFile("app.ini").indexOf("SerialPortNo=4"), -1);
}

TEST_F(ShellWindows, SerialSettingsDialogAppliesPortRateAndParity) {
  SerialDevice device;
  device.SetPortNo(2);
  SerialSettingsDialog dialog(device, nullptr);
  EXPECT_EQ(dialog.BaudBox()->currentText(), "2000000");
  EXPECT_EQ(dialog.ParityBox()->currentText(), "无校验");

  dialog.PortBox()->setEditText("/tmp/any-path");
  dialog.BaudBox()->setEditText("115200");
  testing::Choose(dialog.ParityBox(), "偶校验");
  dialog.Apply();
  EXPECT_EQ(device.PortName(), "/tmp/any-path");
  EXPECT_EQ(device.PortNo(), 2);  // a free path keeps the number the settings file stores
  EXPECT_EQ(device.Baud(), 115200u);
  EXPECT_EQ(device.Parity(), SerialParity::Even);

  // A built-in UART is a path of its own, never what a port number stands for.
  dialog.PortBox()->setEditText("/dev/ttyS4");
  dialog.BaudBox()->setEditText("not a rate");
  dialog.Apply();
  EXPECT_EQ(device.PortName(), "/dev/ttyS4");
  EXPECT_FALSE(device.PathFollowsPortNo());
  EXPECT_EQ(device.PortNo(), 2);
  EXPECT_EQ(device.Baud(), 115200u);

  // A USB serial port that a port number maps to brings that number along.
  const std::vector<std::string> usb = SerialDevice::UsbSerialPorts();
  if (!usb.empty()) {
    dialog.PortBox()->setEditText(QString::fromStdString(usb.back()));
    dialog.Apply();
    EXPECT_EQ(device.PortName(), usb.back());
    EXPECT_TRUE(device.PathFollowsPortNo());
    EXPECT_EQ(device.PortNo(), static_cast<int>(usb.size()));
  }
}

}  // namespace
}  // namespace velmax
