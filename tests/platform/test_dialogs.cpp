// SPDX-License-Identifier: GPL-3.0-or-later
// What the Qt dialogs offer: every file dialog ends with "所有文件 (*)", and the serial
// settings dialog shows a whole /dev/serial/by-id name.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "link/serial_device.h"
#include "platform/dialogs.h"
#include "platform/serial_settings_dialog.h"
#include "support/qt_test_app.h"

namespace velmax {
namespace {

TEST(FileDialogs, EveryFilterEndsWithAllFiles) {
  const struct {
    const char* given;
    const char* offered;
  } cases[] = {
      {"*.csv", "*.csv;;所有文件 (*)"},
      {"*.png;;*.pdf", "*.png;;*.pdf;;所有文件 (*)"},
      {"", "所有文件 (*)"},
      {"*.lua;;所有文件 (*)", "*.lua;;所有文件 (*)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithAllFiles(QString::fromUtf8(c.given)).toStdString(), c.offered) << c.given;
  }
}

TEST(SerialSettings, TheDialogShowsAWholeByIdName) {
  SerialDevice device;
  const QString path =
      "/dev/serial/by-id/usb-Norvane_Norvane_Bench_Instrument_4E56524E30303132-if00";
  device.SetPortName(path.toStdString());
  SerialSettingsDialog dialog(device, nullptr);
  dialog.show();
  dialog.adjustSize();
  QLineEdit* text = dialog.PortBox()->lineEdit();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), path);
  EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(path))
      << "the port box is " << text->width() << " pixels wide";
}

}  // namespace
}  // namespace velmax
