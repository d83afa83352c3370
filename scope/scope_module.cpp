// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/scope_module.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>

#include "link/engine_commands.h"
#include "link/register_map.h"
#include "widgets/radio_group.h"

namespace velmax {
namespace {

const QStringList& RangeItems() {
  static const QStringList items = {QStringLiteral("±13.8V"), QStringLiteral("±6.4V"),
                                    QStringLiteral("±3.2V"),  QStringLiteral("±1.6V"),
                                    QStringLiteral("±800mV"), QStringLiteral("±400mV"),
                                    QStringLiteral("±200mV"), QStringLiteral("±100mV")};
  return items;
}

QScrollBar* MakeOffsetBar(const char* name, QWidget* parent) {
  auto* bar = new QScrollBar(Qt::Vertical, parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(ScopeModule::kOffsetMiddle);
  return bar;
}

}  // namespace

ScopeModule::ScopeModule(EngineCommands& engine, QWidget* parent)
    : QObject(parent),
      engine_(engine),
      staging_times_(kMaxTracePoints),
      staging_levels_(kMaxTracePoints) {
  BuildChartPanel(parent);
  BuildLogicChart(parent);
  BuildRangePanel(parent);
}

void ScopeModule::BuildChartPanel(QWidget* parent) {
  chart_panel_ = new QWidget(parent);
  chart_panel_->setObjectName(QStringLiteral("ScopeChartPanel"));

  chart1_ = new ChartView(chart_panel_);
  chart1_->setObjectName(QStringLiteral("Chart1"));
  chart1_->setMinimumSize(400, 250);
  chart1_->SetAxisTitle(ChartAxis::Bottom, QStringLiteral("(us)"));
  chart1_->SetAxisTitle(ChartAxis::Left, QStringLiteral("(V)"));
  chart1_->SetAxisTitle(ChartAxis::Right, QStringLiteral("(V)"));
  wave_ch1_ = chart1_->AddSeries(QStringLiteral("WaveCH1"), ChartAxis::Left, Qt::cyan);
  wave_ch2_ = chart1_->AddSeries(QStringLiteral("WaveCH2"), ChartAxis::Right, Qt::yellow);

  ch1_offset_ = MakeOffsetBar("CH1_Offset", chart_panel_);
  ch2_offset_ = MakeOffsetBar("CH2_Offset", chart_panel_);

  display_buttons_ = new QVBoxLayout;
  display_buttons_->setObjectName(QStringLiteral("ScopeDisplayButtons"));
  display_buttons_->addStretch(1);

  auto* row = new QHBoxLayout(chart_panel_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(ch1_offset_);
  row->addWidget(chart1_, 1);
  row->addWidget(ch2_offset_);
  row->addLayout(display_buttons_);
}

void ScopeModule::BuildLogicChart(QWidget* parent) {
  chart2_ = new ChartView(parent);
  chart2_->setObjectName(QStringLiteral("Chart2"));
  chart2_->SetAxisShown(ChartAxis::Right, false);
  const QColor line(0, 230, 90);
  for (int k = 0; k < 14; ++k) {
    chart2_->AddSeries(QStringLiteral("D%1").arg(k), ChartAxis::Left, line, true);
  }
}

void ScopeModule::BuildRangePanel(QWidget* parent) {
  range_panel_ = new QWidget(parent);
  range_panel_->setObjectName(QStringLiteral("ScopeRangePanel"));

  radio_ch1_gain_ = new RadioGroup(QStringLiteral("CH1量程"), RangeItems(), 2, range_panel_);
  radio_ch1_gain_->setObjectName(QStringLiteral("Radio_CH1Gain"));
  radio_ch2_gain_ = new RadioGroup(QStringLiteral("CH2量程"), RangeItems(), 2, range_panel_);
  radio_ch2_gain_->setObjectName(QStringLiteral("Radio_CH2Gain"));
  connect(radio_ch1_gain_, &RadioGroup::Click, this, &ScopeModule::Radio_CH1GainClick);
  connect(radio_ch2_gain_, &RadioGroup::Click, this, &ScopeModule::Radio_CH2GainClick);

  sample_size_ = new QComboBox(range_panel_);
  sample_size_->setObjectName(QStringLiteral("ComboBoxSampleSize"));
  sample_size_->addItems({QStringLiteral("1K"), QStringLiteral("2K"), QStringLiteral("4K"),
                          QStringLiteral("8K"), QStringLiteral("16K")});
  sample_size_->setCurrentIndex(0);
  connect(sample_size_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int) { emit SampleCountChanged(SampleCount()); });

  auto_read_wave_ = new QCheckBox(QStringLiteral("自动刷新波形"), range_panel_);
  auto_read_wave_->setObjectName(QStringLiteral("CheckBoxAutoReadWave"));

  auto* groups = new QHBoxLayout;
  groups->addWidget(radio_ch1_gain_);
  groups->addWidget(radio_ch2_gain_);
  auto* depth = new QHBoxLayout;
  depth->addWidget(new QLabel(QStringLiteral("采样深度："), range_panel_));
  depth->addWidget(sample_size_, 1);
  auto* column = new QVBoxLayout(range_panel_);
  column->setContentsMargins(0, 0, 0, 0);
  column->addLayout(groups);
  column->addLayout(depth);
  column->addWidget(auto_read_wave_);
  column->addStretch(1);
}

void ScopeModule::SetStartupHeightState() {
  height_half_span_ = 10.0f;
  height_centre_ = 0.0f;
}

void ScopeModule::LoadStartupTraces() {
  double* times = staging_times_.data();
  double* levels = staging_levels_.data();

  // CH1: a sine of amplitude 5 with a period of 256 points.
  constexpr int kWavePoints = 1024;
  for (int i = 0; i < kWavePoints; ++i) {
    times[i] = i;
    levels[i] = 5.0 * std::sin(i * 0.00390625 * 6.28318);
  }
  chart1_->LoadSeries(wave_ch1_, times, levels, kWavePoints);
  // CH2: a square wave of period 100 points.
  for (int i = 0; i < kWavePoints; ++i) levels[i] = (i % 100 < 50) ? -5.0 : 5.0;
  chart1_->LoadSeries(wave_ch2_, times, levels, kWavePoints);
  chart1_->SetAxisRange(ChartAxis::Bottom, -100, 1200);

  // Each digital line on its own level, high with one low step every k + 2 points.
  constexpr int kLogicPoints = 4096;
  for (int i = 0; i < kLogicPoints; ++i) times[i] = i;
  for (int k = 0; k < chart2_->SeriesCount(); ++k) {
    const int period = k + 2;
    const double base = 13 - k;
    for (int i = 0; i < kLogicPoints; ++i) {
      levels[i] = base + ((i % period == period / 2) ? 0.2 : 0.8);
    }
    chart2_->LoadSeries(k, times, levels, kLogicPoints);
  }
  chart2_->SetAxisRange(ChartAxis::Left, 0, 13.8);
  chart2_->SetAxisInverted(ChartAxis::Left, true);
  chart2_->SetAxisIntegerLabels(ChartAxis::Left);
  chart2_->SetAxisRange(ChartAxis::Bottom, -100, 1200);
  chart2_->SetAxisShown(ChartAxis::Bottom, false);
}

void ScopeModule::SelectFirstRanges() {
  radio_ch1_gain_->SetItemIndex(0);
  radio_ch2_gain_->SetItemIndex(0);
}

std::uint32_t ScopeModule::SampleCount() const {
  int index = sample_size_->currentIndex();
  // The box always has an item chosen; never shift by a negative or oversized count.
  if (index < 0 || index >= kDepthCount) index = 0;
  return 1024u << index;
}

ScopeModule::AxisLimits ScopeModule::PlaceSpan(double span, int offset_position) {
  const double shift = span * (offset_position - kOffsetMiddle) * 0.01;
  return {shift - span * 0.5, shift + span * 0.5};
}

void ScopeModule::Radio_CH1GainClick() {
  RangeSelected(*radio_ch1_gain_, reg::kCh1Range, ChartAxis::Left, *ch1_offset_);
}

void ScopeModule::Radio_CH2GainClick() {
  RangeSelected(*radio_ch2_gain_, reg::kCh2Range, ChartAxis::Right, *ch2_offset_);
}

void ScopeModule::RangeSelected(RadioGroup& group, std::uint16_t reg, ChartAxis axis,
                                const QScrollBar& offset_bar) {
  const int index = group.ItemIndex();
  if (index < 0 || index >= kRangeCount) {
    // Choosing item 0 runs this handler again, which does the rest.
    group.SetItemIndex(0);
    return;
  }
  engine_.PostWrite06H(reg, static_cast<std::uint16_t>(index));
  const AxisLimits limits = PlaceSpan(2.0 * kFullScale[index], offset_bar.value());
  chart1_->SetAxisRange(axis, limits.minimum, limits.maximum);
}

}  // namespace velmax
