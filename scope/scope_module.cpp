// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/scope_module.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "core/probes.h"
#include "link/engine_commands.h"
#include "platform/translation.h"
#include "scope/capture_export.h"
#include "scope/capture_tools.h"
#include "scope/scope_views.h"
#include "scope/trigger_markers.h"
#include "widgets/named.h"

namespace velmax {

// Draws the engine's newest capture at a limited pace and ties the scope's charts and panels
// together. CaptureReady arms a single-shot timer; its handler takes the capture, DrawTaken scales
// it by the probe factors, draws the ticked channels and announces the result, and CountRate keeps
// the statistics. The taken capture stays in taken_, so a new probe factor can redraw it without
// another acquisition. In the constructor the display, the logic chart and the acquisition panel
// come first, because the cursor panel and the trigger markers are built on them.
ScopeModule::ScopeModule(EngineCommands& engine, QWidget* parent, Now now)
    : QObject(parent), engine_(engine), now_(std::move(now)) {
  // Started before the default clock below can be read, since an elapsed timer has no defined
  // reading until it is started.
  monotonic_.start();
  if (!now_) now_ = [this] { return monotonic_.elapsed(); };
  chart_area_ = new QWidget(parent);
  chart_area_->setObjectName(QStringLiteral("ScopeChartArea"));
  view_splitter_ = new QSplitter(Qt::Horizontal, chart_area_);
  view_splitter_->setObjectName(QStringLiteral("ScopeViewSplitter"));
  // Neither view can be dragged down to nothing.
  view_splitter_->setChildrenCollapsible(false);
  display_ = new WaveDisplay(view_splitter_);
  BuildLogicChart(parent);
  acquisition_ = new AcquisitionPanel(engine, *display_, parent);
  cursors_ = new CursorPanel(display_->Chart1(), *chart2_, *acquisition_, chart_area_);
  trigger_markers_ = new TriggerMarkers(display_->Chart1(), *acquisition_, this);

  view_splitter_->addWidget(display_->Panel());
  chart_column_ = new QVBoxLayout(chart_area_);
  chart_column_->setContentsMargins(0, 0, 0, 0);
  chart_column_->setSpacing(2);
  chart_column_->addWidget(cursors_->Panel());
  auto* views_row = new QHBoxLayout;
  views_row->setSpacing(2);
  views_row->addWidget(view_splitter_, 1);
  views_row->addWidget(display_->ButtonColumn());
  chart_column_->addLayout(views_row, 1);

  connect(acquisition_, &AcquisitionPanel::SampleCountChanged, this,
          &ScopeModule::SampleCountChanged);
  connect(acquisition_, &AcquisitionPanel::SampleRateIndexChanged, this,
          &ScopeModule::SampleRateIndexChanged);
  connect(acquisition_, &AcquisitionPanel::AutoReadWaveChanged, this,
          &ScopeModule::AutoReadWaveChanged);
  // The last capture again at the new factor, so that the traces stay on their axes also
  // while acquisition is stopped.
  connect(acquisition_, &AcquisitionPanel::ProbesChanged, this, [this] {
    // taken_ is null until the first draw. Calling DrawTaken directly takes nothing from the
    // engine and leaves the rate count alone, so a redraw does not pass for a new capture.
    const bool ch1 = acquisition_->ChannelEnabled(1);
    const bool ch2 = acquisition_->ChannelEnabled(2);
    if (taken_ != nullptr && (ch1 || ch2)) DrawTaken(ch1, ch2);
  });
  connect(acquisition_, &AcquisitionPanel::ChannelsChanged, this, [this] {
    ShowTickedTraces();
    // A capture left waiting while neither channel was ticked is drawn now.
    if (engine_.WaveReady()) CaptureReady();
  });

  timer_tcp_.setObjectName(QStringLiteral("TimerTCP"));
  timer_tcp_.setSingleShot(true);
  // The waits are 17 ms at most, so the timer is asked for millisecond accuracy.
  timer_tcp_.setTimerType(Qt::PreciseTimer);
  connect(&timer_tcp_, &QTimer::timeout, this, &ScopeModule::TimerTCPTimer);
  rate_quiet_timer_.setSingleShot(true);
  rate_quiet_timer_.setInterval(kRateQuietMs);
  connect(&rate_quiet_timer_, &QTimer::timeout, this, &ScopeModule::RateGoneQuiet);
}

// The lines are added in order from D0 to D13, and LoadStartupTraces uses that position as the
// series number.
void ScopeModule::BuildLogicChart(QWidget* parent) {
  chart2_ = Named(new ChartView(parent), "Chart2", T("逻辑分析仪"));
  chart2_->SetAxisShown(ChartAxis::Right, false);
  const QColor line(0, 230, 90);
  for (int k = 0; k < 14; ++k) {
    chart2_->AddSeries(QStringLiteral("D%1").arg(k), ChartAxis::Left, line, true);
  }
}

void ScopeModule::LoadStartupTraces() {
  display_->LoadStartupTraces();

  // Each digital line on its own level, high with one low step every k + 2 points.
  constexpr int kLogicPoints = 4096;
  std::vector<double> times(kLogicPoints);
  std::vector<double> levels(kLogicPoints);
  for (int i = 0; i < kLogicPoints; ++i) times[i] = i;
  for (int k = 0; k < chart2_->SeriesCount(); ++k) {
    // D0 has period 2 and base 13: it is 13.8 at even points and 13.2 at odd ones. D13 has period
    // 15 and base 0, and drops to 0.2 where i % 15 is 7.
    const int period = k + 2;
    const double base = 13 - k;
    for (int i = 0; i < kLogicPoints; ++i) {
      levels[i] = base + ((i % period == period / 2) ? 0.2 : 0.8);
    }
    chart2_->LoadSeries(k, times.data(), levels.data(), kLogicPoints);
  }
  // The top of the range is the high level of D0, 13 + 0.8.
  chart2_->SetAxisRange(ChartAxis::Left, 0, 13.8);
  chart2_->SetAxisInverted(ChartAxis::Left, true);
  chart2_->SetAxisIntegerLabels(ChartAxis::Left);
  // The view opens on points 0 to 1200 of the 4096 loaded, with a margin before the first.
  chart2_->SetAxisRange(ChartAxis::Bottom, -100, 1200);
  chart2_->SetAxisShown(ChartAxis::Bottom, false);
}

void ScopeModule::CaptureReady() {
  // A draw is already due and will take the capture that is newest by then, so this one needs no
  // tick of its own.
  if (timer_tcp_.isActive()) return;
  // With the last draw 5 ms ago the wait is 12 ms; from 17 ms on it is 0, which still goes through
  // the event loop rather than drawing inside this call. last_draw_ms_ starts at -17 so that the
  // first capture does not wait.
  const qint64 since = now_() - last_draw_ms_;
  timer_tcp_.start(since >= kMinDrawIntervalMs ? 0 : static_cast<int>(kMinDrawIntervalMs - since));
}

void ScopeModule::ShowTickedTraces() {
  ChartView& chart = display_->Chart1();
  chart.SetSeriesVisible(display_->WaveCH1(), acquisition_->ChannelEnabled(1));
  chart.SetSeriesVisible(display_->WaveCH2(), acquisition_->ChannelEnabled(2));
}

void ScopeModule::TimerTCPTimer() {
  const bool ch1 = acquisition_->ChannelEnabled(1);
  const bool ch2 = acquisition_->ChannelEnabled(2);
  ShowTickedTraces();
  // Returning before TakeCapture leaves the capture with the engine, where the ChannelsChanged
  // handler finds it through WaveReady once a channel is ticked.
  if (!engine_.WaveReady() || !(ch1 || ch2)) return;
  // Ours until the next take: the engine goes on reading into other buffers meanwhile.
  taken_ = &engine_.TakeCapture();
  DrawTaken(ch1, ch2);
  // Read after drawing, so the minimum interval runs from the end of a draw and a slow one still
  // leaves the event loop some time.
  const qint64 now = now_();
  last_draw_ms_ = now;
  CountRate(now);
  emit CaptureDrawn();
}

// Needs a capture in taken_; both callers make sure of that and of at least one ticked channel.
void ScopeModule::DrawTaken(bool ch1, bool ch2) {
  const Capture& capture = *taken_;
  // The depth and rate recorded when the read-out started, so that a change of "采样深度" or
  // "采样频率" meanwhile neither mixes old samples in nor stretches the time axis. Only a
  // record that carries none (no read-out recorded one) takes the boxes' present choice.
  std::uint32_t count = capture.sample_count;
  int rate_index = capture.sample_rate_index;
  if (count == 0) {
    count = acquisition_->SampleCount();
    rate_index = acquisition_->SampleRateIndex();
  }
  // Keeps the drawing within the buffer: a recorded depth of 5000 with room for 4096 draws 4096.
  count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(capture.ch1.size()));
  // The result's storage is used again by later draws, so a receiver of CaptureShown that needs
  // the samples afterwards has to copy them.
  const Capture& shown = ScaledByProbes(capture, acquisition_->AppliedProbes(), scaled_, count);
  display_->Chart1().SetNote(QString());  // a live capture: neither the example nor a file
  if (ch1) display_->DrawChannel(1, shown.ch1.data(), count, rate_index);
  if (ch2) display_->DrawChannel(2, shown.ch2.data(), count, rate_index);
  emit CaptureShown(shown, count, rate_index, ch1, ch2);
}

void ScopeModule::CountRate(qint64 now) {
  const std::uint64_t published = engine_.CapturesPublished();
  // Each draw restarts the countdown, so it runs out only after 1500 ms without one.
  rate_quiet_timer_.start();
  // A negative start means that no window is open: before the first draw, or after a quiet spell.
  if (rate_window_start_ms_ < 0) {
    // The window opens with this draw; its capture is counted in the previous one.
    rate_window_start_ms_ = now;
    rate_window_published_ = published;
    rate_window_draws_ = 0;
    return;
  }
  ++rate_window_draws_;
  const qint64 elapsed = now - rate_window_start_ms_;
  // A window closes only on a draw and so usually runs somewhat over 1000 ms; the rates are
  // divided by the real length. With 250 captures published and 50 drawn in 1250 ms they are 200
  // and 40 per second.
  if (elapsed < kRateWindowMs) return;
  const double seconds = static_cast<double>(elapsed) / 1000.0;
  const double captures_per_second =
      static_cast<double>(published - rate_window_published_) / seconds;
  const double draws_per_second = rate_window_draws_ / seconds;
  // The next window starts at this same instant and count, so no capture falls between two
  // windows.
  rate_window_start_ms_ = now;
  rate_window_published_ = published;
  rate_window_draws_ = 0;
  emit RateChanged(captures_per_second, draws_per_second);
}

void ScopeModule::RateGoneQuiet() {
  // Closes the window, so the pause does not lower the next rate: the first draw afterwards opens
  // a new one.
  rate_window_start_ms_ = -1;
  emit RateChanged(0, 0);
}

void ScopeModule::SaveSetup(SetupValues& setup) const {
  acquisition_->SaveSetup(setup);
  display_->SaveSetup(setup);
  // The capture tools are built after the module, so their views are left out until they exist.
  if (capture_tools_ != nullptr) capture_tools_->Views().SaveSetup(setup);
}

// Joins the steps in a fixed order: acquisition, display, then the capture tools' views if they
// have been built.
std::vector<SetupStep> ScopeModule::SetupSteps(const SetupValues& setup) {
  std::vector<SetupStep> steps = acquisition_->SetupSteps(setup);
  for (SetupStep& step : display_->SetupSteps(setup)) steps.push_back(std::move(step));
  if (capture_tools_ != nullptr) {
    for (SetupStep& step : capture_tools_->Views().SetupSteps(setup)) {
      steps.push_back(std::move(step));
    }
  }
  return steps;
}

void ScopeModule::BuildCaptureTools(Dialogs& dialogs, QWidget* parent) {
  capture_tools_ = new CaptureTools(dialogs, *this, parent);
}

// Needs BuildCaptureTools to have run, as does ExportDataButton: both use capture_tools_ without a
// check, and it is null until then.
QWidget* ScopeModule::MeasurementPanel() const { return capture_tools_->TablePanel(); }

QAbstractButton* ScopeModule::ExportDataButton() const {
  return capture_tools_->Export().ExportDataButton();
}

}  // namespace velmax
