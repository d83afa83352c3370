// SPDX-License-Identifier: GPL-3.0-or-later
// The Lua tab's buttons as a user presses them: open and download a program, run either
// script, clear the console. The one place that knows the object names the module has no
// accessor for (the slots, the editors and the console come from the module itself).
#pragma once

#include <QCheckBox>
#include <QPushButton>

#include "support/controls.h"

namespace velmax::testing {

class LuaDriver : public Driver {
 public:
  using Driver::Driver;

  QPushButton* OpenFileButton() const { return Get<QPushButton>("Button32"); }
  QPushButton* DownloadButton() const { return Get<QPushButton>("Button34"); }
  QPushButton* RunScriptButton(int n) const {
    return Get<QPushButton>(n == 1 ? "Button37" : "Button63");
  }
  QPushButton* ClearConsoleButton() const { return Get<QPushButton>("Button27"); }
  QCheckBox* ClearBeforeRunBox() const { return Get<QCheckBox>("CheckBoxClear"); }
  void OpenFile() const { OpenFileButton()->click(); }
  void Download() const { DownloadButton()->click(); }
  void RunScript(int n) const { RunScriptButton(n)->click(); }
  void ClearConsole() const { ClearConsoleButton()->click(); }
};

inline LuaDriver LuaButtons(const QObject* root) { return LuaDriver(root); }

}  // namespace velmax::testing
