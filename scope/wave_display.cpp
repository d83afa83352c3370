// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/wave_display.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/scope_tables.h"
#include "core/setup_file.h"
#include "platform/translation.h"
#include "scope/chart_style.h"
#include "widgets/named.h"
#include "widgets/value_label.h"

namespace velmax {

namespace {

// The offset of a bar as assistive technology reads it beside the bar's name: the shift of the
// axis in percent of its span.
void DescribeOffsetBar(QScrollBar* bar) {
  // Only the %1 marker is replaced and the last percent sign stays, so a bar ten above the middle
  // reads "10%".
  bar->setAccessibleDescription(QStringLiteral("%1%").arg(bar->value() - scope::kOffsetMiddle));
}

QScrollBar* MakeOffsetBar(const char* name, const QString& label, QWidget* parent) {
  auto* bar = Named(new QScrollBar(Qt::Vertical, parent), name, label);
  bar->setRange(0, 100);
  bar->setValue(scope::kOffsetMiddle);
  // In the Tab order; the arrows move 1 %, Page Up/Down 10 %.
  bar->setFocusPolicy(Qt::StrongFocus);
  bar->setSingleStep(1);
  bar->setPageStep(10);
  // setValue ran before the connection below exists, so the first description is set by hand.
  DescribeOffsetBar(bar);
  QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar] { DescribeOffsetBar(bar); });
  return bar;
}

QString Level(double v) { return QString::asprintf("%0.3f", v); }

}  // namespace

WaveDisplay::WaveDisplay(QWidget* parent) : QObject(parent) {
  panel_ = new QWidget(parent);
  panel_->setObjectName(QStringLiteral("ScopeChartPanel"));

  chart1_ = Named(new ChartView(panel_), "Chart1", T("示波器"));
  chart1_->setMinimumSize(260, 150);
  chart1_->SetAxisTitle(ChartAxis::Bottom, QStringLiteral("(us)"));
  chart1_->SetAxisTitle(ChartAxis::Left, QStringLiteral("(V)"));
  chart1_->SetAxisTitle(ChartAxis::Right, QStringLiteral("(V)"));
  wave_ch1_ = chart1_->AddSeries(QStringLiteral("WaveCH1"), ChartAxis::Left, Qt::cyan);
  wave_ch2_ = chart1_->AddSeries(QStringLiteral("WaveCH2"), ChartAxis::Right, Qt::yellow);
  // Each level axis in its trace's colour, so that a level is read on the right one.
  ColourAxis(chart1_->Axis(ChartAxis::Left), Qt::cyan);
  ColourAxis(chart1_->Axis(ChartAxis::Right), Qt::yellow);
  // The points go straight into the traces' own storage, allocated here once.
  chart1_->ReserveSeries(wave_ch1_, kMaxTracePoints);
  chart1_->ReserveSeries(wave_ch2_, kMaxTracePoints);

  ch1_offset_ = MakeOffsetBar("CH1_Offset", T("CH1 偏移"), panel_);
  ch2_offset_ = MakeOffsetBar("CH2_Offset", T("CH2 偏移"), panel_);
  // Connected only after MakeOffsetBar has set the middle value, so building the bars does not
  // move an axis.
  connect(ch1_offset_, &QScrollBar::valueChanged, this, &WaveDisplay::CH1_OffsetChange);
  connect(ch2_offset_, &QScrollBar::valueChanged, this, &WaveDisplay::CH2_OffsetChange);
  // Once the user has chosen a time span, the first capture must not replace it; DrawChannel
  // checks this flag.
  connect(chart1_, &ChartView::TimeSpanChosen, this, [this] { startup_time_span_ = false; });

  // The buttons and the min/max labels beside the chart scroll on their own where the window
  // is shorter than they are, so that they never set the chart's least height.
  auto* buttons = new QWidget;
  buttons->setObjectName(QStringLiteral("ScopeDisplayButtons"));
  auto* column = new QVBoxLayout(buttons);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  BuildButtons(buttons, column);
  auto* scroll = new QScrollArea(panel_);
  scroll->setObjectName(QStringLiteral("ScopeDisplayButtonsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  // The scroll area takes ownership of the buttons widget, which was created without a parent. Its
  // layout is already in place, as QScrollArea requires before setWidget.
  scroll->setWidget(buttons);
  Named(scroll->verticalScrollBar(), QStringLiteral("ScopeDisplayButtonsBar"), T("显示按钮滚动条"));
  Named(scroll->horizontalScrollBar(), QStringLiteral("ScopeDisplayButtonsHBar"),
        T("显示按钮水平滚动条"));
  buttons_scroll_ = scroll;

  // The button column is not part of this row; ButtonColumn hands it out to be placed elsewhere.
  auto* row = new QHBoxLayout(panel_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(ch1_offset_);
  row->addWidget(chart1_, 1);
  row->addWidget(ch2_offset_);
  FitButtonColumn();
}

QWidget* WaveDisplay::ButtonColumn() const { return buttons_scroll_; }

void WaveDisplay::FitButtonColumn() {
  // Horizontal scrolling is switched off, so anything wider than this would be cut off. Room for
  // the vertical bar is always included, so its appearance does not cover the buttons. Needs the
  // scroll area and its widget to exist, and must run again when a wider button joins.
  buttons_scroll_->setFixedWidth(buttons_scroll_->widget()->minimumSizeHint().width() +
                                 buttons_scroll_->verticalScrollBar()->sizeHint().width());
}

void WaveDisplay::BuildButtons(QWidget* parent, QVBoxLayout* column) {
  struct Button {
    const char* name;
    const char* caption;
    void (WaveDisplay::*handler)();
  };
  const Button buttons[] = {{"Button30", VX_TEXT("高度+"), &WaveDisplay::Button30Click},
                            {"Button31", VX_TEXT("高度-"), &WaveDisplay::Button31Click},
                            {"Button6", VX_TEXT("原始大小"), &WaveDisplay::Button6Click},
                            {"ButtonFitTime", VX_TEXT("时间自适应"), &WaveDisplay::FitTime},
                            {"Button5", VX_TEXT("高度自适应"), &WaveDisplay::Button5Click},
                            {"Button7", VX_TEXT("清屏"), &WaveDisplay::Button7Click}};
  // "高度+" and "高度-" share a row, so that the column is hardly taller for "时间自适应".
  auto* height_row = new QHBoxLayout;
  height_row->setSpacing(3);
  column->addLayout(height_row);
  // The shared row is one entry of the column layout. With the four single buttons counted below,
  // button_count_ ends at 5, the index where AddDisplayButton inserts next.
  ++button_count_;
  for (const Button& b : buttons) {
    const QString caption = T(b.caption);
    auto* button = Named(new QPushButton(caption, parent), b.name);
    if (b.handler == &WaveDisplay::FitTime) {
      button->setToolTip(T("时间轴显示整个波形（图表上双击或按 Home 键同样）"));
    }
    connect(button, &QPushButton::clicked, this, b.handler);
    if (b.handler == &WaveDisplay::Button30Click || b.handler == &WaveDisplay::Button31Click) {
      height_row->addWidget(button);
      // These two sit in the shared row, which is already counted, so they must not raise
      // button_count_.
      continue;
    }
    column->addWidget(button);
    ++button_count_;
  }
  button_column_ = column;
  column->addSpacing(2);

  // Min, max and their difference per channel, in the trace's colour.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(1);
  const char* colours[2] = {"cyan", "yellow"};
  const char* names[2][3] = {{"LabelMin1", "LabelMax1", "LabelDiff1"},
                             {"LabelMin2", "LabelMax2", "LabelDiff2"}};
  const QString captions[3] = {T("最小值"), T("最大值"), T("差    值")};
  for (int channel = 0; channel < 2; ++channel) {
    // Each channel takes four grid rows, a title and three values: CH1 rows 0 to 3, CH2 rows 4 to
    // 7.
    auto* title = new QLabel(QStringLiteral("CH%1").arg(channel + 1), parent);
    grid->addWidget(title, channel * 4, 0, 1, 2);
    // Addresses of the members, so that the loop can store the labels it creates where DrawChannel
    // later looks for them.
    ValueLabel** targets[3] = {&labels_[channel].min, &labels_[channel].max,
                               &labels_[channel].diff};
    for (int k = 0; k < 3; ++k) {
      auto* caption = new QLabel(captions[k], parent);
      const QString name = QStringLiteral("CH%1%2").arg(channel + 1).arg(captions[k]);
      // The caption "差    值" is padded with spaces for its looks; they are removed here, which
      // gives the name "CH1差值".
      auto* value =
          Named(new ValueLabel(QString(name).remove(' '), QStringLiteral("0.000"), parent),
                names[channel][k]);
      value->setStyleSheet(
          QStringLiteral("color: %1; background: black; padding: 1px 3px;").arg(colours[channel]));
      value->setMinimumWidth(64);
      grid->addWidget(caption, channel * 4 + 1 + k, 0);
      grid->addWidget(value, channel * 4 + 1 + k, 1);
      *targets[k] = value;
    }
  }
  column->addLayout(grid);
  column->addStretch(1);
}

void WaveDisplay::AddDisplayButton(QWidget* button) {
  // Inserts behind the last button and ahead of the spacing and the value grid. The count grows
  // with each call, so added buttons keep the order of the calls.
  button_column_->insertWidget(button_count_++, button);
  FitButtonColumn();
}

void WaveDisplay::SetStartupHeightState() {
  // The same values as "原始大小", but the axis itself is not touched.
  height_half_span_ = 10.0f;
  height_centre_ = 0.0f;
}

void WaveDisplay::LoadStartupTraces() {
  constexpr int kWavePoints = 1024;
  // CH1: a sine of amplitude 5 with a period of 256 points.
  chart1_->LoadSeriesWith(wave_ch1_, kWavePoints, [](double* times, double* levels) {
    for (int i = 0; i < kWavePoints; ++i) {
      times[i] = i;
      // 0.00390625 is 1/256, so the sine first peaks at 5 a quarter period in, at point 64.
      levels[i] = 5.0 * std::sin(i * 0.00390625 * 6.28318);
    }
  });
  // CH2: a square wave of period 100 points.
  chart1_->LoadSeriesWith(wave_ch2_, kWavePoints, [](double* times, double* levels) {
    for (int i = 0; i < kWavePoints; ++i) {
      times[i] = i;
      levels[i] = (i % 100 < 50) ? -5.0 : 5.0;
    }
  });
  // The points run from 0 to 1023, so this span leaves a margin on both sides.
  chart1_->SetAxisRange(ChartAxis::Bottom, -100, 1200);
  startup_time_span_ = true;
  // The start traces look like a capture: the chart says they are not one.
  chart1_->SetNote(T("示例波形：尚未收到采集"));
}

void WaveDisplay::DrawChannel(int channel, const float* samples, std::uint32_t count,
                              int rate_index) {
  // A longer capture is cut to its first kMaxTracePoints samples, the size reserved for each
  // trace.
  const std::size_t n = std::min<std::size_t>(count, kMaxTracePoints);
  const int series = channel == 1 ? wave_ch1_ : wave_ch2_;
  const double step = scope::TimeStepUs(rate_index);
  // With no samples the array is not read at all. Otherwise the first sample starts both extremes,
  // so that a trace wholly above or below zero is measured correctly.
  float low = n > 0 ? samples[0] : 0.0f;
  float high = low;
  // One pass fills the trace and finds the extremes. The lambda writes low and high by reference,
  // and the labels below read them after the call.
  chart1_->LoadSeriesWith(series, n, [&](double* times, double* levels) {
    for (std::size_t i = 0; i < n; ++i) {
      const float v = samples[i];
      low = std::min(low, v);
      high = std::max(high, v);
      times[i] = static_cast<double>(i) * step;
      levels[i] = v;
    }
  });
  // An empty capture leaves the start-up span standing; the first one with samples hands the time
  // axis over, once. Later captures do not touch the setting here, so a zoom by the user survives
  // them.
  if (startup_time_span_ && n > 0) {
    startup_time_span_ = false;
    chart1_->SetAxisAutomatic(ChartAxis::Bottom, true);
  }
  // An empty capture empties the trace, but the labels keep their last values.
  if (n > 0) {
    ChannelLabels& labels = labels_[channel == 1 ? 0 : 1];
    labels.min->SetValue(Level(low));
    labels.max->SetValue(Level(high));
    // Subtracted in double from the unrounded extremes: -1.25 and 2.5 give "3.750".
    labels.diff->SetValue(Level(static_cast<double>(high) - low));
  }
}

void WaveDisplay::PlaceRangeAxis(int channel, double full_scale) {
  // A full scale of 5 V asks for a span of 10 V, placed by the present position of the channel's
  // offset bar.
  const scope::AxisLimits limits = scope::PlaceSpan(2.0 * full_scale, Offset(channel)->value());
  // The height buttons act on the left axis only, so placing CH2 leaves the flag alone.
  if (channel == 1) height_holds_axis_ = false;
  chart1_->SetAxisRange(channel == 1 ? ChartAxis::Left : ChartAxis::Right, limits.minimum,
                        limits.maximum);
}

void WaveDisplay::ShowCurrentModeAxes(int current_range, double ch2_probe) {
  const scope::AxisLimits ch1 = scope::CurrentModeCh1Axis(current_range);
  // The current range now decides the CH1 axis. With the flag left set, SaveSetup would store a
  // height that replaces this axis when it is applied.
  height_holds_axis_ = false;
  chart1_->SetAxisRange(ChartAxis::Left, ch1.minimum, ch1.maximum);
  chart1_->SetAxisTitle(ChartAxis::Left, QStringLiteral("(mA)"));
  const scope::AxisLimits ch2 = scope::Scaled(scope::kCurrentModeCh2Axis, ch2_probe);
  chart1_->SetAxisRange(ChartAxis::Right, ch2.minimum, ch2.maximum);
}

void WaveDisplay::ShowVoltageModeAxes(double ch1_full_scale, double ch2_full_scale) {
  // Takes back the "(mA)" title of the current mode; the height flag is cleared by PlaceRangeAxis
  // for channel 1.
  chart1_->SetAxisTitle(ChartAxis::Left, QStringLiteral("(V)"));
  PlaceRangeAxis(1, ch1_full_scale);
  PlaceRangeAxis(2, ch2_full_scale);
}

void WaveDisplay::ApplyHeight() {
  // Tells SaveSetup that the height is worth keeping. The axis is placed around height_centre_
  // without regard to the offset bar.
  height_holds_axis_ = true;
  chart1_->SetAxisRange(ChartAxis::Left, height_centre_ - height_half_span_,
                        height_centre_ + height_half_span_);
}

void WaveDisplay::Button30Click() {
  // Starts from the stored half span, not from the range the axis shows. After a range change or
  // an automatic fit, a press therefore goes on from the last height.
  height_half_span_ = scope::HeightUp(height_half_span_);
  ApplyHeight();
}

void WaveDisplay::Button31Click() {
  height_half_span_ = scope::HeightDown(height_half_span_);
  ApplyHeight();
}

void WaveDisplay::Button6Click() {
  height_centre_ = 0.0f;
  // SaveSetup counts its presses from this same 10, so the two values must change together.
  height_half_span_ = 10.0f;
  height_holds_axis_ = true;
  chart1_->SetAxisRange(ChartAxis::Left, -10, 10);
}

void WaveDisplay::FitTime() { chart1_->FitTime(); }

// The stored height stays as it is, and the next height press returns to it.
void WaveDisplay::Button5Click() { chart1_->SetAxisAutomatic(ChartAxis::Left, true); }

void WaveDisplay::Button7Click() {
  // Only the traces are emptied; the axes and the min/max labels stay.
  chart1_->ClearSeries(wave_ch1_);
  chart1_->ClearSeries(wave_ch2_);
}

void WaveDisplay::CH1_OffsetChange() { OffsetChanged(ChartAxis::Left, *ch1_offset_); }
void WaveDisplay::CH2_OffsetChange() { OffsetChanged(ChartAxis::Right, *ch2_offset_); }

void WaveDisplay::OffsetChanged(ChartAxis axis, const QScrollBar& bar) {
  // The span is read from the axis as it stands, so a bar moves the view without changing its
  // scale, whoever set that scale.
  const double span = chart1_->AxisMaximum(axis) - chart1_->AxisMinimum(axis);
  const scope::AxisLimits limits = scope::PlaceSpan(span, bar.value());
  chart1_->SetAxisRange(axis, limits.minimum, limits.maximum);
}

}  // namespace velmax

namespace velmax {

void WaveDisplay::SaveSetup(SetupValues& setup) const {
  // The presses from "原始大小" that reach the present height; none found, none kept.
  constexpr int kMostPresses = 60;
  float narrower = 10.0f;
  float wider = 10.0f;
  // Repeats the presses in both directions at once until one matches. Two presses of "高度+" after
  // "原始大小" are stored as -2, and an untouched height as 0. While the height does not hold the
  // axis, the loop never starts and no key is written.
  for (int presses = 0; height_holds_axis_ && presses <= kMostPresses; ++presses) {
    // Exact comparison of floats works here because the same function is applied to the same
    // starting value as in the button handlers.
    if (narrower == height_half_span_) {
      setup.Set("display_height_steps", -presses);
      break;
    }
    if (wider == height_half_span_) {
      setup.Set("display_height_steps", presses);
      break;
    }
    narrower = scope::HeightUp(narrower);
    wider = scope::HeightDown(wider);
  }
  setup.Set("display_ch1_offset", ch1_offset_->value());
  setup.Set("display_ch2_offset", ch2_offset_->value());
}

std::vector<SetupStep> WaveDisplay::SetupSteps(const SetupValues& setup) {
  std::vector<SetupStep> steps;
  if (const auto presses = setup.Get("display_height_steps")) {
    // The step runs after this function has returned, so it holds its own copy of the value and no
    // reference to setup. A key that is absent adds no step.
    steps.push_back([this, presses] {
      Button6Click();
      // A stored -3 becomes "原始大小" and three presses of "高度+"; 0 leaves the original size.
      for (int i = 0; i < std::abs(*presses); ++i) {
        if (*presses < 0) {
          Button30Click();
        } else {
          Button31Click();
        }
      }
    });
  }
  // The offsets must follow the height: a bar shifts the span the axis then has, while a height
  // press places the axis anew and would undo the shift.
  for (QScrollBar* bar : {ch1_offset_, ch2_offset_}) {
    const auto value = setup.Get(bar == ch1_offset_ ? "display_ch1_offset" : "display_ch2_offset");
    // The bar limits the value to its range, so a stored 130 becomes 100. The axis moves through
    // the bar's valueChanged signal, which is not sent when the value stays the same.
    if (value) steps.push_back([bar, value] { bar->setValue(*value); });
  }
  return steps;
}

}  // namespace velmax
