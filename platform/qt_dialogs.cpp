// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt implementation of Dialogs.
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "platform/dialogs.h"
#include "platform/serial_settings_dialog.h"
#include "platform/translation.h"

namespace velmax {

void QtDialogs::ShowMessage(QWidget* owner, const QString& text) {
  QMessageBox::information(owner, QApplication::applicationName(), text);
}

void QtDialogs::ShowWarning(QWidget* owner, const QString& text) {
  QMessageBox::warning(owner, QApplication::applicationName(), text);
}

void QtDialogs::ShowException(QWidget* owner, const QString& text) {
  QMessageBox::critical(owner, QApplication::applicationName(), text);
}

bool QtDialogs::AskYesNo(QWidget* owner, const QString& text) {
  return QMessageBox::question(owner, QApplication::applicationName(), text,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString WithAllFiles(const QString& filter) {
  const QString all = T("所有文件 (*)");
  if (filter.trimmed().isEmpty()) return all;
  if (filter.split(QStringLiteral(";;")).contains(all)) return filter;
  return filter + QStringLiteral(";;") + all;
}

QString QtDialogs::OpenFileName(QWidget* owner, const QString& filter) {
  return QFileDialog::getOpenFileName(owner, QString(), QString(), WithAllFiles(filter));
}

QString QtDialogs::SaveFileName(QWidget* owner, const QString& filter) {
  // The suffix of a filter's first pattern: "*.pdf" gives "pdf".
  auto suffix_of = [](const QString& chosen) {
    const qsizetype star = chosen.indexOf(QStringLiteral("*."));
    QString suffix;
    for (qsizetype i = star + 2; star >= 0 && i < chosen.size(); ++i) {
      if (!chosen[i].isLetterOrNumber()) break;
      suffix += chosen[i];
    }
    return suffix;
  };
  QFileDialog dialog(owner, QString(), QString(), WithAllFiles(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without a suffix gets the chosen filter's before the dialog asks whether to
  // replace an existing file, so the question is about the file that will be written.
  dialog.setDefaultSuffix(suffix_of(dialog.selectedNameFilter()));
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog, suffix_of](const QString& chosen) { dialog.setDefaultSuffix(suffix_of(chosen)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void QtDialogs::SerialSettings(QWidget* owner, SerialDevice& device) {
  SerialSettingsDialog dialog(device, owner);
  dialog.exec();
}

void QtDialogs::OpenUrl(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

}  // namespace velmax
