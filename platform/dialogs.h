// SPDX-License-Identifier: GPL-3.0-or-later
// Everything modal or leaving the program goes through one interface: message boxes, the
// file dialogs, the serial settings dialog and opening a web page. It is handed to every
// window and module that uses it: the program gives QtDialogs, each test its own recorder, so
// that nothing modal ever blocks a test and every text can be checked.
#pragma once

#include <QString>

class QWidget;

namespace velmax {

class SerialDevice;

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A plain message box with an OK button.
  virtual void ShowMessage(QWidget* owner, const QString& text) = 0;
  // A message box for something that went wrong (a file that cannot be read), with the
  // warning icon; recorders that do not tell the two apart take it as a message.
  virtual void ShowWarning(QWidget* owner, const QString& text) { ShowMessage(owner, text); }
  // The application's standard box for an error that no handler caught.
  virtual void ShowException(QWidget* owner, const QString& text) = 0;
  // A question with Yes and No, No the default; true only when the user chose Yes.
  virtual bool AskYesNo(QWidget* owner, const QString& text) = 0;
  // The file-open dialog; an empty result means the user cancelled.
  virtual QString OpenFileName(QWidget* owner, const QString& filter) = 0;
  // The file-save dialog (the desktop's own asks before replacing a file); an empty result
  // means the user cancelled. Recorders that do not offer it answer as if cancelled.
  virtual QString SaveFileName(QWidget* owner, const QString& filter) {
    (void)owner;
    (void)filter;
    return {};
  }
  // The serial layer's settings dialog: port, rate, parity; applies the choice to `device`.
  virtual void SerialSettings(QWidget* owner, SerialDevice& device) = 0;
  // Hands an address to the desktop's browser; the result is ignored.
  virtual void OpenUrl(const QString& url) = 0;
};

// The filter a file dialog offers: the caller's ("*.csv", "*.png;;*.pdf") and, last, every
// file ("所有文件 (*)").
QString WithAllFiles(const QString& filter);

// The real boxes and dialogs of Qt.
class QtDialogs : public Dialogs {
 public:
  void ShowMessage(QWidget* owner, const QString& text) override;
  void ShowWarning(QWidget* owner, const QString& text) override;
  void ShowException(QWidget* owner, const QString& text) override;
  bool AskYesNo(QWidget* owner, const QString& text) override;
  QString OpenFileName(QWidget* owner, const QString& filter) override;
  QString SaveFileName(QWidget* owner, const QString& filter) override;
  void SerialSettings(QWidget* owner, SerialDevice& device) override;
  void OpenUrl(const QString& url) override;
};

}  // namespace velmax
