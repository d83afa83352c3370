// SPDX-License-Identifier: GPL-3.0-or-later
// A small round indicator: a filled circle with a thin outline. White until first coloured.
#pragma once

#include <QColor>
#include <QWidget>

namespace velmax {

class ShapeIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit ShapeIndicator(QWidget* parent = nullptr);

  QColor BrushColor() const { return brush_; }
  void SetBrushColor(const QColor& color);

  QSize sizeHint() const override { return {16, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor brush_ = Qt::white;
};

}  // namespace velmax
