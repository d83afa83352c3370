// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor panel above Chart1: two time cursors (T1, T2) and two level cursors (Y1, Y2)
// placed with the mouse, the level difference of each channel between Y1 and Y2, the time
// between T1 and T2 with its frequency, and the levels under the pointer. Arithmetic on
// Chart1's axes only; nothing goes to the instrument.
#pragma once

#include <QObject>
#include <QPoint>
#include <array>

#include "scope/cursor_text.h"

class QLabel;
class QMouseEvent;
class QWidget;

namespace velmax {

class AcquisitionPanel;
class ChartView;

class CursorPanel : public QObject {
  Q_OBJECT

 public:
  enum Cursor { kT1, kT2, kY1, kY2 };

  // Builds the panel under `parent` and the four cursor lines on chart1. Mouse events of
  // both charts use chart1's axes. `modes` gives the measuring mode that chooses the units.
  CursorPanel(ChartView& chart1, ChartView& chart2, const AcquisitionPanel& modes, QWidget* parent);

  QWidget* Panel() const { return panel_; }
  const scope::CursorState& State() const { return state_; }
  bool Armed(Cursor cursor) const { return armed_[cursor]; }
  // Fixed at least once by a left click (not merely armed).
  bool Placed(Cursor cursor) const { return placed_[cursor]; }
  int LineSeries(Cursor cursor) const { return lines_[cursor]; }  // series index on chart1

  void LabelT1Click() { Arm(kT1); }
  void LabelT2Click() { Arm(kT2); }
  void LabelY1Click() { Arm(kY1); }
  void LabelY2Click() { Arm(kY2); }
  // `pixel` is the pointer's position in the chart that saw the event.
  void Chart1MouseMove(const QPoint& pixel);
  void Chart1MouseDown(Qt::MouseButton button, const QPoint& pixel);

 signals:
  // A left click fixed one or more armed cursors.
  void CursorsFixed();

 private:
  struct Pointer {
    double time;
    double ch1;
    double ch2;
  };
  Pointer PointerAt(const QPoint& pixel) const;
  void Arm(Cursor cursor);
  void PlaceLine(Cursor cursor, const Pointer& at);
  void ShowMeasurements();

  ChartView& chart1_;
  const AcquisitionPanel& modes_;
  QWidget* panel_ = nullptr;
  QLabel* ch1_diff_ = nullptr;
  QLabel* ch2_diff_ = nullptr;
  QLabel* time_diff_ = nullptr;
  QLabel* frequency_ = nullptr;
  QLabel* now1_ = nullptr;
  QLabel* now2_ = nullptr;

  scope::CursorState state_;
  std::array<bool, 4> armed_{};
  std::array<bool, 4> placed_{};
  std::array<int, 4> lines_{-1, -1, -1, -1};
};

}  // namespace velmax
