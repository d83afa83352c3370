// SPDX-License-Identifier: GPL-3.0-or-later
// The application's style with a focus ring that can be seen: the platform's own style draws
// the controls, and the control that has the keyboard (a button, tick box, radio button, tool
// button, combo box) gets a two-pixel ring in the highlight colour around it, which the bare
// styles draw faintly or not at all.
#pragma once

#include <QProxyStyle>

class QWidget;

namespace velmax {

class FocusRingStyle : public QProxyStyle {
  Q_OBJECT

 public:
  FocusRingStyle();

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget = nullptr) const override;
};

// A ring like the style's around `target` (a chart, drawn dark) while it has the keyboard: a
// child laid over it that lets the mouse through.
void AddFocusRing(QWidget* target);

}  // namespace velmax
