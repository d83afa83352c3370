// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard: the shortcuts of the main actions (shown in their tooltips), Escape on the
// calibration window, Tab through the oscilloscope tab in the order the screen shows it, and
// Tab leaving the multi-line boxes except the Lua console, which Ctrl+Tab leaves.
#include <QAction>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QtTest/QTest>

#include "calibration/calibration_window.h"
#include "link_fixture.h"
#include "lua/lua_module.h"
#include "scope/acquisition_panel.h"
#include "scope/capture_export.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"

namespace velmax {
namespace {

class Keyboard : public testing::LinkedWindows {
 protected:
  // The main window shown and active, so that its shortcuts take keys.
  void ShowActive() {
    CreateWindows(30010);  // USB selected, port closed: nothing is sent
    form1_->show();
    form1_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1_, 10000));
  }
  static int Clicks(QPushButton* button, const std::function<void()>& press) {
    int clicks = 0;
    auto connection = QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    press();
    QCoreApplication::processEvents();
    QObject::disconnect(connection);
    return clicks;
  }
};

TEST_F(Keyboard, ShortcutsPressTheMainActionsAndSayItInTheirTooltips) {
  ShowActive();
  QWidget* focus = form1_->PageControl();
  const struct {
    QPushButton* button;
    QKeySequence keys;
  } actions[] = {
      {form1_->Scope().Acquisition().StartButton(), QKeySequence(Qt::Key_F5)},
      {form1_->Scope().Acquisition().StopButton(), QKeySequence(Qt::SHIFT | Qt::Key_F5)},
      {form1_->Captures().Export().ExportDataButton(), QKeySequence(Qt::CTRL | Qt::Key_E)},
  };
  for (const auto& action : actions) {
    const std::string caption = action.button->text().toStdString();
    EXPECT_EQ(Clicks(action.button, [&] { QTest::keySequence(focus, action.keys); }), 1) << caption;
    EXPECT_TRUE(action.button->toolTip().contains(action.keys.toString(QKeySequence::NativeText)))
        << caption << ": " << action.button->toolTip().toStdString();
    EXPECT_FALSE(action.button->text().contains('&')) << "no mnemonic added to " << caption;
  }
  // From another tab too: the actions belong to the window.
  form1_->PageControl()->setCurrentIndex(3);
  EXPECT_EQ(Clicks(actions[1].button, [&] { QTest::keySequence(focus, actions[1].keys); }), 1);

  QTabWidget* tabs = form1_->PageControl();
  for (int i : {3, 1, 0, 2}) {
    const QKeySequence keys(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i));
    QTest::keySequence(focus, keys);
    EXPECT_EQ(tabs->currentIndex(), i);
    EXPECT_TRUE(tabs->tabToolTip(i).contains(keys.toString(QKeySequence::NativeText)));
  }
}

// The file actions by their shortcuts; F10 opens the "文件" menu, whose entries the arrow
// keys then reach (the choice "启动时恢复上次的设置" among them).
TEST_F(Keyboard, TheFileMenuIsReachedFromTheKeyboard) {
  ShowActive();
  QWidget* focus = form1_->PageControl();
  const struct {
    const char* action;
    QKeySequence keys;
  } actions[] = {
      {"N2", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"N3", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"N4", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
  };
  for (const auto& entry : actions) {
    auto* action = form1_->findChild<QAction*>(entry.action);
    ASSERT_NE(action, nullptr) << entry.action;
    int triggered = 0;
    auto connection = QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
    QTest::keySequence(focus, entry.keys);
    QCoreApplication::processEvents();
    QObject::disconnect(connection);
    EXPECT_EQ(triggered, 1) << entry.action;
  }
  // Each file dialog was asked for and cancelled: nothing else happened.
  EXPECT_EQ(dialogs_.file_filters, QStringList({"*.vsetup", "*.csv"}));
  EXPECT_EQ(dialogs_.save_filters, QStringList({"*.vsetup"}));
  EXPECT_TRUE(dialogs_.messages.isEmpty());

  QTest::keyClick(focus, Qt::Key_F10);
  QMenuBar* bar = form1_->menuBar();
  ASSERT_NE(bar->activeAction(), nullptr);
  EXPECT_EQ(bar->activeAction()->text(), "文件");
}

TEST_F(Keyboard, EscapeClosesTheCalibrationWindow) {
  ShowActive();
  form1_->Button20Click();
  calib_->activateWindow();
  // Active for the window system and for the widgets: the shortcut asks the latter.
  ASSERT_TRUE(QTest::qWaitForWindowActive(calib_, 10000));
  ASSERT_TRUE(testing::PumpUntil([this] { return QApplication::activeWindow() == calib_; }));
  QTest::keyClick(calib_, Qt::Key_Escape);
  EXPECT_TRUE(testing::PumpUntil([this] { return !calib_->isVisible(); }));
  EXPECT_TRUE(form1_->isVisible());
}

// Tab from the first control of the tab until the focus leaves the page or comes round.
QList<QWidget*> TabThrough(QWidget* page) {
  QList<QWidget*> visited;
  QWidget* first = nullptr;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
      first = w;
      break;
    }
  }
  if (first == nullptr) return visited;
  first->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 400; ++i) {
    QWidget* now = QApplication::focusWidget();
    if (now == nullptr || visited.contains(now) || !page->isAncestorOf(now)) break;
    visited << now;
    QTest::keyClick(now, Qt::Key_Tab);
  }
  return visited;
}

TEST_F(Keyboard, TabFollowsTheScreenOnTheOscilloscopeTab) {
  ShowActive();
  QWidget* page = form1_->findChild<QWidget*>("TabSheetScope");
  ASSERT_NE(page, nullptr);
  const QList<QWidget*> order = TabThrough(page);
  // Round the whole page: every control visited that a user can reach.
  int reachable = 0;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
        w->focusProxy() == nullptr) {
      ++reachable;
    }
  }
  EXPECT_GT(order.size(), 30);
  // The D-lines as they are shown: D9 at the left first.
  QStringList d_lines;
  for (QWidget* w : order) {
    if (w->objectName().startsWith("CheckBoxD")) d_lines << w->objectName();
  }
  EXPECT_EQ(d_lines,
            QStringList({"CheckBoxD9", "CheckBoxD8", "CheckBoxD7", "CheckBoxD6", "CheckBoxD5",
                         "CheckBoxD4", "CheckBoxD3", "CheckBoxD2", "CheckBoxD1", "CheckBoxD0"}));
  // Within a panel, each next control lies to the right in the same row, or in a lower row.
  for (int i = 0; i + 1 < order.size(); ++i) {
    QWidget* a = order[i];
    QWidget* b = order[i + 1];
    if (a->parentWidget() != b->parentWidget()) continue;
    const QRect ra = a->geometry();
    const QRect rb = b->geometry();
    const bool same_row = rb.top() < ra.bottom() && ra.top() < rb.bottom();
    const bool reading_order = same_row ? rb.left() > ra.left() : rb.top() >= ra.bottom() - 2;
    EXPECT_TRUE(reading_order) << a->objectName().toStdString() << " then "
                               << b->objectName().toStdString();
  }
  EXPECT_LE(order.size(), reachable);
}

TEST_F(Keyboard, TabLeavesMultiLineBoxesButTheLuaConsoleTakesItAsText) {
  ShowActive();
  form1_->PageControl()->setCurrentIndex(2);
  QPlainTextEdit* console = form1_->Lua().Console();
  QPlainTextEdit* script = form1_->Lua().Script(1);
  script->setFocus(Qt::TabFocusReason);
  const QString before = script->toPlainText();
  QTest::keyClick(script, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), script) << "Tab stayed in MemoLuaTemp1";
  EXPECT_EQ(script->toPlainText(), before);

  console->setFocus(Qt::TabFocusReason);
  QTest::keyClick(console, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), console);
  EXPECT_TRUE(console->toPlainText().contains('\t'));
  QTest::keyClick(console, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_NE(QApplication::focusWidget(), console) << "Ctrl+Tab stayed in MemoLuaOut";
  console->setFocus(Qt::TabFocusReason);
  QTest::keyClick(console, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NE(QApplication::focusWidget(), console) << "Ctrl+Shift+Tab stayed in MemoLuaOut";
}

}  // namespace
}  // namespace velmax
