// SPDX-License-Identifier: GPL-3.0-or-later
// The views of the "示波器" tab beside the time chart, and what they draw on it: the view
// box "视图" (the time chart alone, with the spectrum under it or beside it, or with the XY
// view beside it), the math trace (CH1 + CH2, CH1 − CH2, CH1 × CH2 on Chart1 with a scale of
// its own) and the reference traces. Every drawn capture goes to the shown views. Built by
// the capture tools above the charts; nothing is sent to the instrument.
#pragma once

#include <QObject>
#include <vector>

#include "core/math_trace.h"
#include "core/setup_file.h"
#include "core/spectrum.h"
#include "platform/setup_runner.h"

class QComboBox;
class QHBoxLayout;
class QSplitter;
class QWidget;

namespace velmax {

class Dialogs;
class ReferenceTraces;
class ScopeModule;
class SpectrumView;
class XyView;
struct DrawnCapture;

enum class ScopeView { Time, SpectrumBelow, SpectrumBeside, Xy };
constexpr int kScopeViewCount = 4;

// What a setup file keeps of the views.
struct ScopeViewState {
  ScopeView view = ScopeView::Time;
  SpectrumSettings spectrum;
  MathSettings math;
  bool xy_equal_scales = false;
};

class ScopeViews : public QObject {
  Q_OBJECT

 public:
  // `last` is the drawn capture the export keeps; the bar is built under `parent`, the views
  // go into the scope module's splitter.
  ScopeViews(Dialogs& dialogs, ScopeModule& scope, const DrawnCapture& last, QWidget* parent);

  QWidget* Bar() const { return bar_; }                        // ScopeViewBar
  // A control at the right end of the bar's first row (an opened recording's box), next in
  // the tab order after "运算刻度"; a container passes the focus to its focus proxy.
  void AddToViewRow(QWidget* widget);
  QComboBox* ViewBox() const { return view_box_; }             // ComboBoxScopeView
  QComboBox* MathBox() const { return math_box_; }             // ComboBoxMath
  QComboBox* MathScaleBox() const { return math_scale_box_; }  // ComboBoxMathScale
  SpectrumView& Spectrum() const { return *spectrum_; }
  XyView& Xy() const { return *xy_; }
  ReferenceTraces& References() const { return *references_; }
  int MathSeries() const { return math_series_; }  // on Chart1

  ScopeViewState State() const;
  void ApplyState(const ScopeViewState& state);
  // The views' keys of a setup file; applying one sets what it names, through the boxes'
  // own handlers, and leaves the rest as it is.
  void SaveSetup(SetupValues& setup) const;
  std::vector<SetupStep> SetupSteps(const SetupValues& setup);
  ScopeView View() const;
  void SetView(ScopeView view);
  MathSettings Math() const;

  // The math trace of the last drawn capture (empty when off or a channel was not drawn) and
  // the unit it reads in.
  const std::vector<float>& MathSamples() const { return math_; }
  std::string MathUnitText() const { return math_unit_; }

  // A capture was drawn: the math trace and the shown views follow it.
  void Show();

 signals:
  // The math trace changed (a new capture, or another operation): the table measures it.
  void MathChanged();

 private:
  void ViewChanged();
  void MathSettingsChanged();
  void DrawMath();

  ScopeModule& scope_;
  const DrawnCapture& last_;
  QHBoxLayout* view_row_ = nullptr;
  QWidget* bar_ = nullptr;
  QComboBox* view_box_ = nullptr;
  QComboBox* math_box_ = nullptr;
  QComboBox* math_scale_box_ = nullptr;
  SpectrumView* spectrum_ = nullptr;
  XyView* xy_ = nullptr;
  ReferenceTraces* references_ = nullptr;
  int math_series_ = -1;
  std::vector<float> math_;
  std::string math_unit_ = "V";
};

}  // namespace velmax
