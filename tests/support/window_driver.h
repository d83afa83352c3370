// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's frame as a user works it: its pages, the scope tab's side pages and
// the menu's actions. The one place that knows their object names; a page is shown by what it
// holds, so the same call works in either language.
#pragma once

#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include "support/controls.h"

namespace velmax::testing {

class WindowDriver : public Driver {
 public:
  using Driver::Driver;

  QTabWidget* Pages() const { return Get<QTabWidget>("PageControl1"); }
  QWidget* ScopePage() const { return Get<QWidget>("TabSheetScope"); }
  QWidget* LogicPage() const { return Get<QWidget>("TabSheetLogic"); }
  QWidget* LuaPage() const { return Get<QWidget>("TabSheetLua"); }
  QWidget* SystemPage() const { return Get<QWidget>("TabSheetSystem"); }
  QWidget* AnalyzerPage() const { return Get<QWidget>("TabSheetAnalyzer"); }
  void ShowScopePage() const { ShowPageOf(Pages(), ScopePage()); }
  void ShowLuaPage() const { ShowPageOf(Pages(), LuaPage()); }
  void ShowSystemPage() const { ShowPageOf(Pages(), SystemPage()); }
  void ShowAnalyzerPage() const { ShowPageOf(Pages(), AnalyzerPage()); }

  // The status bar: the link's caption and state, the notice, the version; the scope tab's
  // "模拟量校准".
  QLabel* LinkCaption() const { return Get<QLabel>("StatusPanel0"); }
  QLabel* LinkState() const { return Get<QLabel>("StatusLinkState"); }
  QLabel* VersionPanel() const { return Get<QLabel>("StatusPanel1"); }
  QLabel* Notice() const { return Get<QLabel>("StatusNotice"); }  // what just happened
  QPushButton* CalibrationButton() const { return Get<QPushButton>("Button20"); }

  // The scope tab's side column: acquisition, outputs (with the D-lines), readings.
  QTabWidget* SideTabs() const { return Get<QTabWidget>("ScopeSideTabs"); }
  void ShowSideOutputs() const { ShowPageOf(SideTabs(), Get<QWidget>("ScopeSideOutputs")); }

  // The menu: "打开", "保存", "打开波形", "启动时恢复上次的设置"; "操作说明", "开源网址"; and
  // the tool bar's "打开".
  QAction* OpenSetupAction() const { return Get<QAction>("N2"); }
  QAction* SaveSetupAction() const { return Get<QAction>("N3"); }
  QAction* OpenCaptureAction() const { return Get<QAction>("N4"); }
  QAction* RestoreSetupAction() const { return Get<QAction>("N5"); }
  QAction* QuitAction() const { return Get<QAction>("NQuit"); }
  QMenu* FileMenu() const { return Get<QMenu>("N1"); }
  QMenu* HelpMenu() const { return Get<QMenu>("N8"); }
  QAction* ManualAction() const { return Get<QAction>("N9"); }
  QAction* SourceAction() const { return Get<QAction>("N10"); }
  QAction* OpenSetupToolAction() const { return Get<QAction>("ToolButton1"); }
};

inline WindowDriver Window(const QObject* root) { return WindowDriver(root); }

}  // namespace velmax::testing
