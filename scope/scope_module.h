// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope module: the waveform chart Chart1 with its channel offset bars, the logic
// analyser chart Chart2, the input range groups, the capture depth and the auto-refresh tick.
// Its charts and panels sit on the "示波器" tab (Chart2 on "逻辑分析仪"). It posts its register
// writes through EngineCommands and keeps no link state of its own; the main window hands the
// sample count and the auto-refresh tick to the engine.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <vector>

#include "scope/chart_view.h"

class QCheckBox;
class QComboBox;
class QScrollBar;
class QVBoxLayout;
class QWidget;

namespace velmax {

class EngineCommands;
class RadioGroup;

class ScopeModule : public QObject {
  Q_OBJECT

 public:
  // Number of range items and the half span of each range's axis, in volts. The first range
  // is labelled 13.8 V but its axis spans 14 V either way.
  static constexpr int kRangeCount = 8;
  static constexpr std::array<double, kRangeCount> kFullScale = {14.0, 6.4, 3.2, 1.6,
                                                                 0.8,  0.4, 0.2, 0.1};
  // Samples per channel of capture depth index i: 1024 << i, i = 0 .. kDepthCount - 1.
  static constexpr int kDepthCount = 10;
  // Offset bars run 0 .. 100; the middle leaves the axis centred on 0.
  static constexpr int kOffsetMiddle = 50;
  // The longest capture a trace holds, and the size of the staging arrays.
  static constexpr std::size_t kMaxTracePoints = 262144;

  // Builds every control under `parent` (the scope tab); the main window places the panels
  // in its layouts, which keeps them inside its widget tree.
  ScopeModule(EngineCommands& engine, QWidget* parent);

  // Chart1 between CH1_Offset and CH2_Offset, and the display buttons
  QWidget* ChartPanel() const { return chart_panel_; }
  QWidget* LogicChart() const { return chart2_; }  // Chart2
  // Radio_CH1Gain, Radio_CH2Gain, ComboBoxSampleSize and CheckBoxAutoReadWave
  QWidget* RangePanel() const { return range_panel_; }
  QCheckBox* AutoReadWaveBox() const { return auto_read_wave_; }  // CheckBoxAutoReadWave

  ChartView& Chart1() { return *chart1_; }
  ChartView& Chart2() { return *chart2_; }
  int WaveCH1() const { return wave_ch1_; }  // series indices on Chart1
  int WaveCH2() const { return wave_ch2_; }

  // Start-up, in the order the main window calls them.
  void SetStartupHeightState();  // CH1 view: half span 10 about 0
  void LoadStartupTraces();      // both charts' start-up patterns and axes
  void SelectFirstRanges();      // item 0 in both range groups; each runs its handler

  // Height state of the CH1 view.
  float HeightHalfSpan() const { return height_half_span_; }
  float HeightCentre() const { return height_centre_; }

  // Samples per channel of the chosen capture depth.
  std::uint32_t SampleCount() const;

  // The axis limits the range and offset rules give: span centred on 0, shifted by
  // (position - 50) % of the span.
  struct AxisLimits {
    double minimum;
    double maximum;
  };
  static AxisLimits PlaceSpan(double span, int offset_position);

 public slots:
  void Radio_CH1GainClick();
  void Radio_CH2GainClick();

 signals:
  // The chosen capture depth changed; the UI hands the new count to the engine's inputs.
  void SampleCountChanged(std::uint32_t samples);

 private:
  void BuildChartPanel(QWidget* parent);
  void BuildLogicChart(QWidget* parent);
  void BuildRangePanel(QWidget* parent);
  void RangeSelected(RadioGroup& group, std::uint16_t reg, ChartAxis axis,
                     const QScrollBar& offset_bar);

  EngineCommands& engine_;

  QWidget* chart_panel_ = nullptr;
  ChartView* chart1_ = nullptr;
  QScrollBar* ch1_offset_ = nullptr;
  QScrollBar* ch2_offset_ = nullptr;
  QVBoxLayout* display_buttons_ = nullptr;  // the display buttons go here
  int wave_ch1_ = -1;
  int wave_ch2_ = -1;

  ChartView* chart2_ = nullptr;

  QWidget* range_panel_ = nullptr;
  RadioGroup* radio_ch1_gain_ = nullptr;
  RadioGroup* radio_ch2_gain_ = nullptr;
  QComboBox* sample_size_ = nullptr;
  QCheckBox* auto_read_wave_ = nullptr;

  float height_half_span_ = 10.0f;
  float height_centre_ = 0.0f;

  // Times and levels of the trace being loaded, allocated once and reused for every trace.
  std::vector<double> staging_times_;
  std::vector<double> staging_levels_;
};

}  // namespace velmax
