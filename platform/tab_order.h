// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's way through a window: Tab follows the screen, left to right and top to
// bottom, as the layouts place the controls (a grid row by row, a form row by row, a box in
// its direction, a tab page after its tab bar), whatever order the controls were made in.
// Multi-line boxes let Tab leave them, except those that take Tab as text; from those,
// Ctrl+Tab and Ctrl+Shift+Tab leave. The walk itself is done here rather than along Qt's focus
// chain, which compound controls (editable combo boxes, tab widgets) can split into loops.
#pragma once

#include <QList>
#include <QObject>

class QPlainTextEdit;
class QWidget;

namespace velmax {

// The controls under `root` that Tab visits, in the order the screen shows them.
QList<QWidget*> ControlsInScreenOrder(QWidget* root);

// Chains the tab order of `root`'s controls in screen order.
void OrderTabsAsShown(QWidget* root);

// Tab and Shift+Tab for a window: the focus moves to the next (or previous) of its tab stops,
// from the last round to the first, once through each; a control scrolled out of view is
// scrolled in. A window calls this from focusNextPrevChild. True when a control took it.
bool MoveFocusInScreenOrder(QWidget* window, bool forward);

// Every multi-line box under `root` passes Tab on, except those in `keep_tab` (which get
// Ctrl+Tab to leave them).
void LetTabLeaveMultiLineBoxes(QWidget* root, const QList<QPlainTextEdit*>& keep_tab);

// Ctrl+Tab and Ctrl+Shift+Tab move the focus on from a box that takes Tab as text.
class CtrlTabLeaves : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace velmax
