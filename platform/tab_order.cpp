// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tab_order.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace velmax {

namespace {

// Walks a window's layouts and child widgets to list its focusable controls in reading order, and
// uses that list both to set Qt's tab chain and to move the focus by hand. Layouts and widgets
// call each other recursively and add to one shared list, which also serves to skip controls
// already found. The list includes hidden and disabled controls, so MoveFocusInScreenOrder tests
// each candidate at the moment of the key press.
void CollectWidget(QWidget* w, QList<QWidget*>& out);

// The items of a layout in reading order.
QList<QLayoutItem*> ItemsInReadingOrder(QLayout* layout) {
  struct Placed {
    int row;
    int column;
    int index;
    QLayoutItem* item;
  };
  QList<Placed> placed;
  for (int i = 0; i < layout->count(); ++i) {
    int row = 0;
    // In a box layout all items share row 0 and keep their index as column, so the sort leaves
    // them in order.
    int column = i;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
      int row_span = 0;
      int column_span = 0;
      grid->getItemPosition(i, &row, &column, &row_span, &column_span);
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
      QFormLayout::ItemRole role = QFormLayout::LabelRole;
      form->getItemPosition(i, &row, &role);
      // A label comes before its field, and an item spanning the whole row counts as column 0.
      column = role == QFormLayout::FieldRole ? 1 : 0;
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
      if (box->direction() == QBoxLayout::RightToLeft ||
          box->direction() == QBoxLayout::BottomToTop) {
        // Items added first are shown last in these directions. Of three items, index 0 gets
        // column 2.
        column = layout->count() - 1 - i;
      }
    }
    placed.push_back({row, column, i, layout->itemAt(i)});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  QList<QLayoutItem*> items;
  for (const Placed& p : placed) items << p.item;
  return items;
}

void CollectLayout(QLayout* layout, QList<QWidget*>& out) {
  for (QLayoutItem* item : ItemsInReadingOrder(layout)) {
    if (QWidget* w = item->widget()) {
      CollectWidget(w, out);
    } else if (QLayout* inner = item->layout()) {
      CollectLayout(inner, out);
    }
  }
}

// Inside these, Qt looks after the focus itself (the line edit of an editable combo box, a
// text box's viewport).
bool IsSingleControl(const QWidget* w) {
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w));
}

void CollectWidget(QWidget* w, QList<QWidget*>& out) {
  // The layout pass and the child pass can both reach the same control, and the first place found
  // wins. Dialogs owned by the widget are windows of their own and are left out.
  if (w->isWindow() || out.contains(w)) return;
  const bool page_scroller = qobject_cast<QScrollArea*>(w) != nullptr;
  // A widget with a focus proxy hands its focus on, so the proxy is the stop. A QScrollArea only
  // holds a page and is not one either.
  if ((w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr && !page_scroller) out << w;
  if (IsSingleControl(w)) return;
  if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
    QWidget* bar = tabs->tabBar();
    if ((bar->focusPolicy() & Qt::TabFocus) && !out.contains(bar)) out << bar;
    // Pages not shown are collected as well, so the tab chain is right when the user switches to
    // them.
    for (int i = 0; i < tabs->count(); ++i) CollectWidget(tabs->widget(i), out);
    return;
  }
  if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
    for (int i = 0; i < stack->count(); ++i) CollectWidget(stack->widget(i), out);
    return;
  }
  if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
    if (scroll->widget() != nullptr) CollectWidget(scroll->widget(), out);
    return;
  }
  if (w->layout() != nullptr) CollectLayout(w->layout(), out);
  // Children the layout does not place (made on the widget and positioned by hand): after
  // the laid-out ones, in the order they were made.
  for (QObject* child : w->children()) {
    if (auto* cw = qobject_cast<QWidget*>(child)) CollectWidget(cw, out);
  }
}

}  // namespace

// The root itself is not listed. Its layout and children are walked directly, because
// CollectWidget would turn away a root that is a window.
QList<QWidget*> ControlsInScreenOrder(QWidget* root) {
  QList<QWidget*> out;
  if (root->layout() != nullptr) {
    CollectLayout(root->layout(), out);
  }
  for (QObject* child : root->children()) {
    if (auto* w = qobject_cast<QWidget*>(child)) CollectWidget(w, out);
  }
  return out;
}

void OrderTabsAsShown(QWidget* root) {
  const QList<QWidget*> controls = ControlsInScreenOrder(root);
  // Linking neighbours from first to last builds the whole chain: a, b, c gives the pairs a-b and
  // b-c.
  for (int i = 0; i + 1 < controls.size(); ++i) QWidget::setTabOrder(controls[i], controls[i + 1]);
}

namespace {

bool IsTabStop(const QWidget* w, const QWidget* window) {
  // Visibility is asked relative to the window, so a control on a hidden tab page is passed over.
  return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) &&
         w->focusProxy() == nullptr && !qobject_cast<const QScrollArea*>(w);
}

}  // namespace

bool MoveFocusInScreenOrder(QWidget* window, bool forward) {
  const QList<QWidget*> controls = ControlsInScreenOrder(window);
  const qsizetype n = controls.size();
  // Where the focus is now: the focus widget or the control it is part of. It may no longer
  // be a stop (Qt moves the focus on from a control being hidden or disabled): the next stop
  // after its place then.
  qsizetype at = -1;
  // Climbing from the focus widget finds, for example, the combo box whose inner line edit has the
  // focus.
  for (QWidget* w = QApplication::focusWidget(); w != nullptr && at < 0; w = w->parentWidget()) {
    at = controls.indexOf(w);
    if (w == window) break;
  }
  // With no known place, forward starts at the first control and backward at the last, as the loop
  // below adds or takes off one step.
  if (at < 0) at = forward ? n - 1 : 0;
  for (qsizetype step = 1; step <= n; ++step) {
    // Adding n - step goes backward without a negative remainder. With n = 5 and at = 1, the steps
    // give 0, 4, 3, 2 and finally 1, the starting place itself.
    QWidget* target = controls[(at + (forward ? step : n - step)) % n];
    if (!IsTabStop(target, window)) continue;
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Scroll areas may be nested, so each one up to the window brings the control into view.
    for (QWidget* p = target->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
      if (auto* scroll = qobject_cast<QScrollArea*>(p)) scroll->ensureWidgetVisible(target);
    }
    return true;
  }
  return false;
}

void LetTabLeaveMultiLineBoxes(QWidget* root, const QList<QPlainTextEdit*>& keep_tab) {
  for (QPlainTextEdit* box : root->findChildren<QPlainTextEdit*>()) {
    if (keep_tab.contains(box)) {
      // Tab types a character in these boxes, so the filter gives the keyboard user Ctrl+Tab as
      // the way out.
      box->setTabChangesFocus(false);
      box->installEventFilter(new CtrlTabLeaves(box));
    } else {
      box->setTabChangesFocus(true);
    }
  }
}

bool CtrlTabLeaves::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
  if (!tab || !(key->modifiers() & Qt::ControlModifier)) return false;
  auto* box = qobject_cast<QWidget*>(watched);
  if (box == nullptr) return false;
  // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift held, and both mean backward.
  const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
  MoveFocusInScreenOrder(box->window(), forward);
  // The key is consumed even when no other stop was found, so the box does not act on it.
  return true;
}

}  // namespace velmax
