// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor panel above Chart1: two time cursors (T1, T2) and two level cursors (Y1, Y2)
// placed with the mouse or the keyboard (their buttons take Enter, Space and the arrows), the level
// difference of each channel between Y1 and Y2, the time between T1 and T2 with its frequency, and
// the levels under the pointer. Arithmetic on Chart1's axes only; nothing goes to the instrument.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <array>

#include "scope/cursor_text.h"

class QCPItemText;

class QLabel;
class QMouseEvent;
class QWidget;

namespace velmax {

class AcquisitionPanel;
class CursorButton;
class ValueLabel;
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
  // The panel's readings as it shows them ("△CH1 0.120V", ... "频率 1000.000Hz"), once a
  // cursor has been placed; empty before.
  QStringList Readings() const;
  bool Armed(Cursor cursor) const { return armed_[cursor]; }
  // Fixed at least once by a left click (not merely armed).
  bool Placed(Cursor cursor) const { return placed_[cursor]; }
  CursorButton* Button(Cursor cursor) const { return buttons_[cursor]; }  // LabelT1 ... LabelY2
  int LineSeries(Cursor cursor) const { return lines_[cursor]; }          // series index on chart1
  // The cursor's name drawn beside its line ("T1" ... "Y2"), shown with the line.
  QCPItemText* LineName(Cursor cursor) const { return names_[cursor]; }

  void LabelT1Click() { Arm(kT1); }
  void LabelT2Click() { Arm(kT2); }
  void LabelY1Click() { Arm(kY1); }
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
  void Arm(Cursor cursor);  // at the mouse pointer
  void ArmAt(Cursor cursor, const QPoint& pixel);
  void Fix(Cursor cursor, const Pointer& at);
  QRect PlotArea() const;  // Chart1's plot, in its pixels
  // From the keyboard on the cursor's button.
  void KeyActivate(Cursor cursor);
  void KeyStep(Cursor cursor, int dx, int dy, bool large);
  void PlaceLine(Cursor cursor, const Pointer& at);
  void ShowMeasurements();

  ChartView& chart1_;
  const AcquisitionPanel& modes_;
  QWidget* panel_ = nullptr;
  ValueLabel* ch1_diff_ = nullptr;
  ValueLabel* ch2_diff_ = nullptr;
  ValueLabel* time_diff_ = nullptr;
  ValueLabel* frequency_ = nullptr;
  ValueLabel* now1_ = nullptr;
  ValueLabel* now2_ = nullptr;

  scope::CursorState state_;
  std::array<bool, 4> armed_{};
  std::array<bool, 4> placed_{};
  std::array<int, 4> lines_{-1, -1, -1, -1};
  std::array<QCPItemText*, 4> names_{};
  std::array<QPoint, 4> key_pixel_{};  // where each cursor's line is while armed
  std::array<CursorButton*, 4> buttons_{};
};

}  // namespace velmax
