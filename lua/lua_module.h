// SPDX-License-Identifier: GPL-3.0-or-later
// The "Lua小程序" tab: the program path box, the two script editors, the 16 command slots
// (note and command) and the print console with its word-wrap switch, in three columns. It
// sends Lua commands and program downloads through EngineCommands; the engine's console lines
// arrive through AddLine.
#pragma once

#include <QObject>
#include <array>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

namespace velmax {

class Dialogs;
class EngineCommands;

class LuaModule : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSlots = 16;

  // Builds every control under `tab` (the Lua tab) and lays them out on it.
  LuaModule(EngineCommands& engine, Dialogs& dialogs, QWidget* tab);

  QLineEdit* FileName() const { return file_name_; }  // RichEditFileName
  // n = 1 … 16
  QLineEdit* Note(int n) const { return notes_.at(n - 1); }        // EditLuaNote<n>
  QLineEdit* Command(int n) const { return commands_.at(n - 1); }  // EditLua<n>
  // n = 1 or 2
  QPlainTextEdit* Script(int n) const { return n == 1 ? script1_ : script2_; }  // MemoLuaTemp<n>
  QCheckBox* WordWrap() const { return word_wrap_; }    // CheckBoxLuaWordWrap
  QPlainTextEdit* Console() const { return console_; }  // MemoLuaOut

  void AddLine(const QString& line);  // a new last line of MemoLuaOut
  void CheckBoxLuaWordWrapClick();

 private:
  EngineCommands& engine_;
  Dialogs& dialogs_;
  QLineEdit* file_name_;
  std::array<QLineEdit*, kSlots> notes_{};
  std::array<QLineEdit*, kSlots> commands_{};
  QPlainTextEdit* script1_;
  QPlainTextEdit* script2_;
  QCheckBox* word_wrap_;
  QPlainTextEdit* console_;
};

}  // namespace velmax
