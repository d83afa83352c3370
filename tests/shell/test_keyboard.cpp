// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard: the shortcuts of the main actions (shown in their tooltips), Escape on the
// calibration window, Tab through the oscilloscope tab in the order the screen shows it, once
// round every tab page and the calibration window, and Tab leaving the multi-line boxes except
// the Lua console, which Ctrl+Tab leaves.
#include <QAction>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTabWidget>
#include <QtTest/QTest>

#include "calibration/calibration_window.h"
#include "link_fixture.h"
#include "lua/lua_module.h"
#include "outputs/outputs_module.h"
#include "platform/tab_order.h"
#include "scope/acquisition_panel.h"
#include "scope/capture_export.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"
#include "scope/scope_views.h"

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
  Window().ShowSystemPage();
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
  EXPECT_EQ(dialogs_.file_filters, QStringList({"*.vsetup", "*.csv *.h5"}));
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

// Tab from `first` (the first control of the tab when none) until the focus leaves the page
// or comes round.
QList<QWidget*> TabThrough(QWidget* page, QWidget* first = nullptr) {
  QList<QWidget*> visited;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (first != nullptr) break;
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) first = w;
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
  QWidget* page = Window().ScopePage();
  ASSERT_NE(page, nullptr);
  // The side column's page with the outputs and the D-lines.
  auto* side = Window().SideTabs();
  ASSERT_NE(side, nullptr);
  Window().ShowSideOutputs();
  QCoreApplication::processEvents();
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

// Each view's controls are reached by Tab once the view is shown.
TEST_F(Keyboard, TabReachesTheControlsOfEveryView) {
  ShowActive();
  QWidget* page = Window().ScopePage();
  ASSERT_NE(page, nullptr);
  ScopeViews& views = form1_->Captures().Views();
  const struct {
    ScopeView view;
    QStringList controls;
  } cases[] = {
      {ScopeView::Time,
       {"ComboBoxScopeView", "ComboBoxMath", "ComboBoxMathScale", "ComboBoxReferenceSlot",
        "ButtonSaveReference", "ButtonLoadReference", "ButtonClearReference"}},
      {ScopeView::SpectrumBelow,
       {"ComboBoxSpectrumWindow", "ComboBoxSpectrumUnit", "ComboBoxSpectrumAverage",
        "ButtonSpectrumF1", "SpinSpectrumF1", "ButtonSpectrumF2", "SpinSpectrumF2"}},
      {ScopeView::SpectrumBeside, {"ComboBoxSpectrumWindow", "SpinSpectrumF2"}},
      {ScopeView::Xy, {"CheckBoxXYEqualScale", "ButtonClearReference"}},
  };
  for (const auto& c : cases) {
    views.SetView(c.view);
    QCoreApplication::processEvents();
    QStringList reached;
    // From the views' bar above the charts, the first of the views' controls on screen.
    for (QWidget* w : TabThrough(page, views.ViewBox())) reached << w->objectName();
    for (const QString& name : c.controls) {
      EXPECT_TRUE(reached.contains(name))
          << name.toStdString() << " not reached in view " << static_cast<int>(c.view) << ": "
          << reached.join(' ').toStdString();
    }
  }
}

// The menus' captions carry no mnemonic: Alt+F and Alt+H open them all the same, and Ctrl+Q
// ends the program as closing the window does.
TEST_F(Keyboard, AltFAndAltHOpenTheMenusAndCtrlQQuits) {
  ShowActive();
  const struct {
    Qt::Key key;
    QMenu* menu;
  } menus[] = {{Qt::Key_F, Window().FileMenu()}, {Qt::Key_H, Window().HelpMenu()}};
  for (const auto& m : menus) {
    QTest::keyClick(form1_, m.key, Qt::AltModifier);
    EXPECT_TRUE(testing::PumpUntil([&] { return m.menu->isVisible(); }))
        << m.menu->title().toStdString();
    m.menu->hide();
    testing::PumpUntil([&] { return !m.menu->isVisible(); });
  }
  EXPECT_EQ(Window().FileMenu()->title(), "文件");
  EXPECT_EQ(Window().HelpMenu()->title(), "帮助");
  QAction* quit = Window().QuitAction();
  EXPECT_EQ(quit->text(), "退出");
  EXPECT_TRUE(Window().FileMenu()->actions().contains(quit));
  EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  QTest::keyClick(form1_, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(testing::PumpUntil([&] { return !form1_->isVisible(); }));
}

TEST_F(Keyboard, TabLeavesMultiLineBoxesAndTheLuaConsoleTakesNoTyping) {
  ShowActive();
  Window().ShowLuaPage();
  QPlainTextEdit* console = form1_->Lua().Console();
  QPlainTextEdit* script = form1_->Lua().Script(1);
  script->setFocus(Qt::TabFocusReason);
  const QString before = script->toPlainText();
  QTest::keyClick(script, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), script) << "Tab stayed in MemoLuaTemp1";
  EXPECT_EQ(script->toPlainText(), before);

  form1_->Lua().AddLine("print line");
  console->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(console, "typed");
  QTest::keyClick(console, Qt::Key_Return);
  EXPECT_EQ(console->toPlainText(), "print line");
  QTest::keyClick(console, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), console) << "Tab stayed in MemoLuaOut";
  EXPECT_FALSE(console->toPlainText().contains('\t'));
  console->setFocus(Qt::TabFocusReason);
  QTest::keyClick(console, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_NE(QApplication::focusWidget(), console) << "Shift+Tab stayed in MemoLuaOut";
}

// What Tab must stop at in `window` now: every shown, enabled control that takes the focus by
// Tab, found by walking the widgets rather than by the code under test.
QSet<QWidget*> TabTargets(QWidget* window) {
  QSet<QWidget*> targets;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
        w->focusProxy() == nullptr && w->window() == window) {
      targets.insert(w);
    }
  }
  return targets;
}

QString Describe(const QWidget* w) {
  return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
}

// One round of Tab (or Shift+Tab) from `start`: the controls in the order the focus visits
// them, until it comes back to `start` (or the count passes any sane window's). The Lua
// console takes Tab as text; Ctrl+Tab leaves it.
QList<QWidget*> TabRound(QWidget* start, bool forward, const QWidget* console) {
  QList<QWidget*> visited;
  start->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  QWidget* now = QApplication::focusWidget();
  for (int i = 0; i < 600 && now != nullptr; ++i) {
    visited << now;
    Qt::KeyboardModifiers modifiers = forward ? Qt::NoModifier : Qt::ShiftModifier;
    if (now == console) modifiers |= Qt::ControlModifier;
    QTest::keyClick(now, forward ? Qt::Key_Tab : Qt::Key_Backtab, modifiers);
    now = QApplication::focusWidget();
    if (now == start) break;
  }
  return visited;
}

// Each visited once, all of them, and back to the start; Shift+Tab the same round backwards.
void ExpectOneRound(QWidget* window, QWidget* start, const QWidget* console,
                    const std::string& where) {
  const QList<QWidget*> round = TabRound(start, true, console);
  const QSet<QWidget*> targets = TabTargets(window);
  QStringList twice;
  QSet<QWidget*> seen;
  for (QWidget* w : round) {
    if (seen.contains(w)) twice << Describe(w);
    seen.insert(w);
  }
  EXPECT_TRUE(twice.isEmpty()) << where << ": visited twice: " << twice.join(", ").toStdString();
  QStringList missed;
  for (QWidget* w : targets) {
    if (!seen.contains(w)) missed << Describe(w);
  }
  missed.sort();
  EXPECT_TRUE(missed.isEmpty()) << where << ": " << missed.size()
                                << " never reached: " << missed.join(", ").toStdString();
  EXPECT_EQ(QApplication::focusWidget(), start) << where << ": Tab did not come round";

  QList<QWidget*> back = TabRound(start, false, console);
  ASSERT_FALSE(back.isEmpty());
  back.removeFirst();
  std::reverse(back.begin(), back.end());
  back.prepend(start);
  auto names = [](const QList<QWidget*>& ws) {
    QStringList out;
    for (const QWidget* w : ws) out << Describe(w);
    return out.join(' ').toStdString();
  };
  EXPECT_EQ(names(back), names(round)) << where << ": Shift+Tab is not the same round backwards";
}

TEST_F(Keyboard, TabGoesOnceRoundEveryTabAndTheCalibrationWindow) {
  ShowActive();
  QTabWidget* tabs = form1_->PageControl();
  const QWidget* console = form1_->Lua().Console();
  QTabWidget* side = Window().SideTabs();
  ASSERT_NE(side, nullptr);
  auto* generator = qobject_cast<QTabWidget*>(form1_->Outputs().Panel());
  ASSERT_NE(generator, nullptr);
  for (int page = 0; page < tabs->count(); ++page) {
    tabs->setCurrentIndex(page);
    // On the scope tab: each page of the side column, and each generator page.
    const int side_pages = page == 0 ? side->count() : 1;
    for (int s = 0; s < side_pages; ++s) {
      side->setCurrentIndex(s);
      const bool outputs = page == 0 && side->currentWidget()->isAncestorOf(generator);
      for (int g = 0; g < (outputs ? generator->count() : 1); ++g) {
        generator->setCurrentIndex(g);
        QCoreApplication::processEvents();
        const std::string where = tabs->tabText(page).toStdString() + " / " +
                                  side->tabText(s).toStdString() + " / " +
                                  generator->tabText(g).toStdString();
        ExpectOneRound(form1_, tabs->tabBar(), console, where);
      }
    }
  }
  EXPECT_GT(TabTargets(form1_).size(), 10);

  form1_->Button20Click();
  calib_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(calib_, 10000));
  ASSERT_TRUE(testing::PumpUntil([this] { return QApplication::activeWindow() == calib_; }));
  const QList<QWidget*> first = ControlsInScreenOrder(calib_);
  ASSERT_FALSE(first.isEmpty());
  QWidget* start = nullptr;
  for (QWidget* w : first) {
    if (TabTargets(calib_).contains(w)) {
      start = w;
      break;
    }
  }
  ASSERT_NE(start, nullptr);
  ExpectOneRound(calib_, start, nullptr, "模拟量校准");
}

// A control that loses the focus by being disabled passes it to the next one on the screen,
// not back to the first.
TEST_F(Keyboard, ADisabledControlPassesTheFocusToTheNextOne) {
  ShowActive();
  QPushButton* stop = form1_->Scope().Acquisition().StopButton();
  QWidget* next = Scope().AutoReadBox();
  ASSERT_NE(next, nullptr);
  stop->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), stop);
  stop->setEnabled(false);
  EXPECT_EQ(QApplication::focusWidget(), next);
  stop->setEnabled(true);
  QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), stop);
}

}  // namespace
}  // namespace velmax
