// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration window TFormCalib: created hidden, shown by "模拟量校准" without blocking the
// main window, kept above it and centred on it. Holds its own log Memo1, where the decoder's
// calibration lines arrive. It sends its writes (the TVCC code, the calibration records)
// through EngineCommands.
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace velmax {

class Dialogs;
class EngineCommands;

class TFormCalib : public QWidget {
  Q_OBJECT
 public:
  // `main_window` owns the window (its Qt parent); the calibration window stays above it.
  TFormCalib(EngineCommands& engine, Dialogs& dialogs, QWidget* main_window);

  // Shows the window (not modal), centred on the main window the first time.
  void ShowCalib();
  void AddLine(const QString& line);  // a new last line of the log
  QPlainTextEdit* Log() const { return memo1_; }

 private:
  EngineCommands& engine_;
  Dialogs& dialogs_;
  QPlainTextEdit* memo1_;
  bool placed_ = false;
};

}  // namespace velmax
