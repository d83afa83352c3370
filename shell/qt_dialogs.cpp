// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt implementation of Dialogs.
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "shell/dialogs.h"
#include "shell/serial_settings_dialog.h"

namespace velmax {

// Turns each request into a modal Qt box or hands a URL to the desktop. The boxes block their
// caller until the user closes them, and the message boxes carry the application name as their
// title.
void QtDialogs::ShowMessage(QWidget* owner, const QString& text) {
  QMessageBox::information(owner, QApplication::applicationName(), text);
}

void QtDialogs::ShowException(QWidget* owner, const QString& text) {
  QMessageBox::critical(owner, QApplication::applicationName(), text);
}

bool QtDialogs::AskYesNo(QWidget* owner, const QString& text) {
  // No is the default button and also what Escape gives, so true needs an explicit Yes.
  return QMessageBox::question(owner, QApplication::applicationName(), text,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::OpenFileName(QWidget* owner, const QString& filter) {
  // Cancelling gives a null string, so an empty result means no file was chosen.
  return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

QString QtDialogs::SaveFileName(QWidget* owner, const QString& filter) {
  return QFileDialog::getSaveFileName(owner, QString(), QString(), filter);
}

void QtDialogs::SerialSettings(QWidget* owner, SerialDevice& device) {
  SerialSettingsDialog dialog(device, owner);
  dialog.exec();
}

void QtDialogs::OpenUrl(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

}  // namespace velmax
