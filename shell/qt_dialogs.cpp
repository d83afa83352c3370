// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt implementation of Dialogs and the process-wide slot that tests replace.
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>
#include <atomic>

#include "shell/dialogs.h"
#include "shell/serial_settings_dialog.h"

namespace velmax {

namespace {

class QtDialogs : public Dialogs {
 public:
  void ShowMessage(QWidget* owner, const QString& text) override {
    QMessageBox::information(owner, QApplication::applicationName(), text);
  }
  void ShowException(QWidget* owner, const QString& text) override {
    QMessageBox::critical(owner, QApplication::applicationName(), text);
  }
  QString OpenFileName(QWidget* owner, const QString& filter) override {
    return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
  }
  void SerialSettings(QWidget* owner, SerialDevice& device) override {
    SerialSettingsDialog dialog(device, owner);
    dialog.exec();
  }
  void OpenUrl(const QString& url) override { QDesktopServices::openUrl(QUrl(url)); }
};

QtDialogs& DefaultDialogs() {
  static QtDialogs dialogs;
  return dialogs;
}

std::atomic<Dialogs*> installed{nullptr};

}  // namespace

Dialogs& AppDialogs() {
  Dialogs* current = installed.load();
  return current ? *current : DefaultDialogs();
}

Dialogs* InstallDialogs(Dialogs* dialogs) { return installed.exchange(dialogs); }

}  // namespace velmax
