// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform chart Chart1 between its offset bars CH1_Offset and CH2_Offset, the display
// buttons ("高度+", "高度-", "原始大小", "时间自适应", "高度自适应", "清屏") and the min/max labels
// of both channels. DrawChannel loads one channel of a finished capture into its trace. The time
// axis follows the capture's length until the user zooms or pans it; "时间自适应", a double click
// on the chart and Home fit it to the capture again.
#pragma once

#include <QObject>
#include <cstdint>
#include <vector>

#include "platform/setup_runner.h"
#include "scope/chart_view.h"
#include "scope/display_rules.h"
#include "widgets/value_label.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QWidget;

namespace velmax {

class SetupValues;

class WaveDisplay : public QObject {
  Q_OBJECT

 public:
  // The longest capture a trace holds; each trace's storage is allocated for it once.
  static constexpr std::size_t kMaxTracePoints = 262144;

  // Builds the panel (Chart1, bars, buttons, labels) under `parent`.
  explicit WaveDisplay(QWidget* parent);

  QWidget* Panel() const { return panel_; }
  ChartView& Chart1() const { return *chart1_; }
  int WaveCH1() const { return wave_ch1_; }  // series indices on Chart1
  int WaveCH2() const { return wave_ch2_; }
  // The display buttons and the min/max labels, in a column that scrolls on its own; the
  // module places it beside every view, so that a view under the chart never halves it.
  QWidget* ButtonColumn() const;
  QScrollBar* Offset(int channel) const { return channel == 1 ? ch1_offset_ : ch2_offset_; }

  // Start-up (the main window's order): height state, then the start-up traces of Chart1.
  void SetStartupHeightState();
  void LoadStartupTraces();

  // One channel (1 or 2) of a capture: `count` samples taken at sample-rate item
  // `rate_index`. Sets the min/max labels, then replaces the trace in one update.
  void DrawChannel(int channel, const float* samples, std::uint32_t count, int rate_index);

  float HeightHalfSpan() const { return height_half_span_; }
  float HeightCentre() const { return height_centre_; }

  // The left (CH1) or right (CH2) axis placed by the range rule: span 2 x full scale, moved by
  // the channel's offset bar.
  void PlaceRangeAxis(int channel, double full_scale);
  // The CH1 axis was placed by another rule (the current range): the height no longer holds it.
  void LeftAxisPlacedByRange() { height_holds_axis_ = false; }

  // The height as presses of "高度+" (negative) or "高度-" from "原始大小", kept only while the
  // height buttons placed the CH1 axis last (otherwise the range did, and applying the height
  // would undo it), and both offsets; applied as "原始大小" and those presses, and the bars
  // moved.
  void SaveSetup(SetupValues& setup) const;
  std::vector<SetupStep> SetupSteps(const SetupValues& setup);

  // The axes of the high-side current mode (CH1 in mA by the current range, CH2 at its probe's
  // factor), or of the voltage mode with both channels' full scales placed by the range rule.
  void ShowCurrentModeAxes(int current_range, double ch2_probe = 1.0);
  void ShowVoltageModeAxes(double ch1_full_scale, double ch2_full_scale);

  // A button of another module (the export) joins the column below the display buttons.
  void AddDisplayButton(QWidget* button);  // a button, or a row of them

  void Button30Click();  // "高度+"
  void Button31Click();  // "高度-"
  void Button6Click();   // "原始大小"
  void FitTime();        // "时间自适应": the time axis fitted to the capture
  void Button5Click();   // "高度自适应"
  void Button7Click();   // "清屏"
  void CH1_OffsetChange();
  void CH2_OffsetChange();

 private:
  void BuildButtons(QWidget* parent, class QVBoxLayout* column);
  void ApplyHeight();
  void OffsetChanged(ChartAxis axis, const QScrollBar& bar);

  QWidget* panel_ = nullptr;
  ChartView* chart1_ = nullptr;
  QScrollBar* ch1_offset_ = nullptr;
  QScrollBar* ch2_offset_ = nullptr;
  void FitButtonColumn();  // as wide as the buttons, with room for its scroll bar
  class QVBoxLayout* button_column_ = nullptr;
  class QScrollArea* buttons_scroll_ = nullptr;
  int button_count_ = 0;  // rows of buttons at the top of that column
  int wave_ch1_ = -1;
  int wave_ch2_ = -1;
  struct ChannelLabels {
    ValueLabel* min = nullptr;
    ValueLabel* max = nullptr;
    ValueLabel* diff = nullptr;
  };
  ChannelLabels labels_[2];

  // The start-up span (-100 ... 1200 us) stands until the first capture, which the axis then
  // follows, unless the user chose a span of his own before it.
  bool startup_time_span_ = false;
  float height_half_span_ = 10.0f;
  float height_centre_ = 0.0f;
  // The height buttons placed the CH1 axis since the range or mode rule last did.
  bool height_holds_axis_ = false;
};

}  // namespace velmax
