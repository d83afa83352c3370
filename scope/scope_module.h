// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope module: the acquisition panel and the mode panel (AcquisitionPanel), the
// waveform chart Chart1 with its offset bars, display buttons and min/max labels
// (WaveDisplay), the cursor panel above it (CursorPanel), the logic analyser chart Chart2 and
// the wave refresh tick TimerTCP that draws the newest finished capture. It writes through
// EngineCommands and keeps no link state of its own.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "core/capture.h"
#include "scope/acquisition_panel.h"
#include "scope/chart_view.h"
#include "scope/cursor_panel.h"
#include "scope/wave_display.h"

class QAbstractButton;
class QFormLayout;
class QSplitter;
class QVBoxLayout;
class QWidget;

namespace velmax {

class CaptureTools;
class Dialogs;
class EngineCommands;
class SetupValues;
class TriggerMarkers;

class ScopeModule : public QObject {
  Q_OBJECT

 public:
  // At most one draw per screen refresh (60 a second); the captures between are skipped.
  static constexpr int kMinDrawIntervalMs = 17;
  // The acquisition rate is counted over at least this long, and shown as 0 once no
  // capture has been drawn for kRateQuietMs.
  static constexpr int kRateWindowMs = 1000;
  static constexpr int kRateQuietMs = 1500;
  // Milliseconds of a monotonic clock; tests hand their own.
  using Now = std::function<qint64()>;

  // Builds every control under `parent` (the scope tab); the main window places the panels
  // in its layouts. Chart2 is built under `parent` as well and placed on its own tab.
  ScopeModule(EngineCommands& engine, QWidget* parent, Now now = {});

  QWidget* ChartPanel() const { return chart_area_; }  // cursor panel above Chart1 and its bars
  QWidget* LogicChart() const { return chart2_; }      // Chart2
  QWidget* RangePanel() const { return acquisition_->Panel(); }  // the acquisition panel
  QWidget* ModePanel() const { return acquisition_->ModePanel(); }
  QFormLayout* ModePanelLayout() const { return acquisition_->ModePanelLayout(); }

  AcquisitionPanel& Acquisition() const { return *acquisition_; }
  EngineCommands& Engine() const { return engine_; }
  WaveDisplay& Display() const { return *display_; }
  CursorPanel& Cursors() const { return *cursors_; }
  TriggerMarkers& Trigger() const { return *trigger_markers_; }
  ChartView& Chart1() const { return display_->Chart1(); }
  ChartView& Chart2() const { return *chart2_; }
  int WaveCH1() const { return display_->WaveCH1(); }
  int WaveCH2() const { return display_->WaveCH2(); }
  QTimer& TimerTCP() { return timer_tcp_; }
  // The splitter under the cursor panel that holds the time chart's panel and the views
  // beside or under it (the capture tools add them); the column above it takes their bar.
  QSplitter& ViewSplitter() const { return *view_splitter_; }
  QVBoxLayout& ChartColumn() const { return *chart_column_; }

  // The tools on the drawn capture: "导出数据", "保存图片" among the display buttons and the
  // measurement table, whose panel is built under `parent` for the main window to place.
  // Called once, after the module, where the main window builds the tab's other panels.
  void BuildCaptureTools(Dialogs& dialogs, QWidget* parent);
  CaptureTools& Captures() const { return *capture_tools_; }
  QWidget* MeasurementPanel() const;
  QAbstractButton* ExportDataButton() const;

  // The acquisition and display choices as setup keys, and the steps that apply them: the
  // acquisition panel's first, then the display's, which place the axes last.
  void SaveSetup(SetupValues& setup) const;
  std::vector<SetupStep> SetupSteps(const SetupValues& setup);
  bool ModeChangePending() const { return acquisition_->ModeChangePending(); }

  // Start-up, in the order the main window calls them.
  void SetStartupHeightState() { display_->SetStartupHeightState(); }
  void LoadStartupTraces();  // both charts' start-up patterns and axes
  void SelectFirstRanges() { acquisition_->SelectFirstRanges(); }

  float HeightHalfSpan() const { return display_->HeightHalfSpan(); }
  float HeightCentre() const { return display_->HeightCentre(); }
  std::uint32_t SampleCount() const { return acquisition_->SampleCount(); }
  int SampleRateIndex() const { return acquisition_->SampleRateIndex(); }
  bool AutoReadWave() const { return acquisition_->AutoReadWave(); }  // CheckBoxAutoReadWave

  // The engine published a capture (EngineOutputs::CapturePublished): TimerTCP runs once,
  // at once or when the screen's next refresh is due. Nothing ticks while no capture waits.
  void CaptureReady();
  // TimerTCP: each trace shown exactly when its channel is ticked; the newest capture taken
  // from the engine and drawn (the ticked channels) with the sample count and rate it was
  // taken with. With neither channel ticked it waits in the engine.
  void TimerTCPTimer();

 signals:
  // The chosen capture depth and rate, and the refresh tick, for the engine's inputs.
  void SampleCountChanged(std::uint32_t samples);
  void SampleRateIndexChanged(int rate_index);
  void AutoReadWaveChanged(bool ticked);
  // A finished capture has been drawn (both ticked channels loaded into their traces).
  void CaptureDrawn();
  // The acquisition rate was counted again: captures per second the engine published and the
  // display drew, over the last window; both 0 once acquisition has gone quiet.
  void RateChanged(double captures_per_second, double draws_per_second);
  // The same capture as drawn (its samples at the probes' tips), while the record is still
  // whole: `count` samples at rate item `rate_index`; `ch1`, `ch2` say which channels were
  // drawn.
  void CaptureShown(const Capture& capture, std::uint32_t count, int rate_index, bool ch1,
                    bool ch2);

 private:
  CaptureTools* capture_tools_ = nullptr;
  void BuildLogicChart(QWidget* parent);
  void ShowTickedTraces();
  // Draws the capture last taken from the engine, scaled by the probes chosen now.
  void DrawTaken(bool ch1, bool ch2);
  void CountRate(qint64 now);
  void RateGoneQuiet();

  EngineCommands& engine_;
  QWidget* chart_area_ = nullptr;
  QVBoxLayout* chart_column_ = nullptr;
  QSplitter* view_splitter_ = nullptr;
  WaveDisplay* display_ = nullptr;
  AcquisitionPanel* acquisition_ = nullptr;
  CursorPanel* cursors_ = nullptr;
  TriggerMarkers* trigger_markers_ = nullptr;
  ChartView* chart2_ = nullptr;
  // TimerTCP keeps its old name but has nothing to do with TCP: it is the wave refresh
  // tick, single shot, started only while a capture waits.
  QTimer timer_tcp_;
  // The capture last taken (whole until the next take), so that a new probe factor redraws it;
  // and its samples times the factors, in storage kept from draw to draw.
  const Capture* taken_ = nullptr;
  Capture scaled_{0};
  Now now_;
  QElapsedTimer monotonic_;
  qint64 last_draw_ms_ = -kMinDrawIntervalMs;
  // The rate's window: when it began, the engine's count of captures then, draws since.
  qint64 rate_window_start_ms_ = -1;
  std::uint64_t rate_window_published_ = 0;
  int rate_window_draws_ = 0;
  QTimer rate_quiet_timer_;  // single shot, restarted by each draw
};

}  // namespace velmax
