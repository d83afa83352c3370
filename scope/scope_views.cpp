// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/scope_views.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "core/scope_tables.h"
#include "platform/translation.h"
#include "scope/chart_style.h"
#include "scope/chart_view.h"
#include "scope/drawn_capture.h"
#include "scope/reference_traces.h"
#include "scope/scope_module.h"
#include "scope/spectrum_view.h"
#include "scope/xy_view.h"
#include "widgets/labelled_box.h"
#include "widgets/named.h"

namespace velmax {
namespace {

// The items stand in the order of the ScopeView enumerators, because View and SetView cast between
// the box's index and the enum. Index 2, for instance, is SpectrumBeside. A new view needs its
// enumerator, its item here and kScopeViewCount changed together.
constexpr const char* kViewItems[kScopeViewCount] = {
    VX_TEXT("波形"), VX_TEXT("波形 + 频谱（下方）"), VX_TEXT("波形 + 频谱（右侧）"),
    VX_TEXT("波形 + XY")};
// Apart from both channels and from every cursor (orange T, magenta Y).
const QColor kMathColour(120, 230, 120);
// The high-side current ranges in mA, by the current-range item.
constexpr double kCurrentFullScaleMa[2] = {120.0, 1200.0};

// An item of a core table, in the language chosen.
QString Text(std::string_view item) {
  // The length is passed on explicitly because a string_view need not end in a null character.
  const std::string_view text = TrView(item);
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

// Keeps references to scope and last, so both must outlive this object. The boxes are the only
// store of the settings: a box's signal runs a handler, which reads the settings back from the
// boxes and updates the chart and the panels. The handlers use the panels and the math series, so
// those are created before any signal is connected.
ScopeViews::ScopeViews(Dialogs& dialogs, ScopeModule& scope, const DrawnCapture& last,
                       QWidget* parent)
    : QObject(parent), scope_(scope), last_(last) {
  bar_ = new QWidget(parent);
  bar_->setObjectName(QStringLiteral("ScopeViewBar"));
  auto* rows = new QVBoxLayout(bar_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  rows->addLayout(row);
  view_box_ = LabelledComboBox("ComboBoxScopeView", T("视图"), bar_, row);
  for (const char* item : kViewItems) view_box_->addItem(T(item));
  row->addSpacing(8);
  math_box_ = LabelledComboBox("ComboBoxMath", T("运算"), bar_, row);
  for (std::string_view item : kMathOperationItems) math_box_->addItem(Text(item));
  math_scale_box_ = LabelledComboBox("ComboBoxMathScale", T("运算刻度"), bar_, row);
  for (double half : kMathHalfSpans) math_scale_box_->addItem(QStringLiteral("±%1").arg(half));
  row->addStretch(1);
  // Kept for AddToViewRow. What is added later lands after the stretch and so at the right end.
  view_row_ = row;

  QSplitter& splitter = scope.ViewSplitter();
  spectrum_ = new SpectrumView(&splitter);
  xy_ = new XyView(&splitter);
  splitter.addWidget(spectrum_->Panel());
  splitter.addWidget(xy_->Panel());
  spectrum_->Panel()->hide();
  xy_->Panel()->hide();

  references_ = new ReferenceTraces(dialogs, scope.Chart1(), last, bar_);
  rows->addWidget(references_->Panel());

  ChartView& chart = scope.Chart1();
  math_series_ = chart.AddSeries(QStringLiteral("WaveMath"), ChartAxis::Math, kMathColour);
  // Room for the longest trace DrawMath ever loads, as it cuts the trace to the same limit.
  chart.ReserveSeries(math_series_, WaveDisplay::kMaxTracePoints);
  chart.SetSeriesVisible(math_series_, false);
  ColourAxis(chart.Axis(ChartAxis::Math), kMathColour);

  // Connected only after the boxes are filled: the first addItem moves a box's index from -1 to 0,
  // which would already call the handler.
  connect(view_box_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &ScopeViews::ViewChanged);
  connect(math_box_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &ScopeViews::MathSettingsChanged);
  connect(math_scale_box_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &ScopeViews::MathSettingsChanged);
  ApplyState(ScopeViewState{});
}

ScopeView ScopeViews::View() const {
  // A box without a selection reports -1, which is taken as the first item.
  return static_cast<ScopeView>(std::max(view_box_->currentIndex(), 0));
}

// The box signals only a real change of index, so setting the view already selected does not run
// ViewChanged.
void ScopeViews::SetView(ScopeView view) { view_box_->setCurrentIndex(static_cast<int>(view)); }

MathSettings ScopeViews::Math() const {
  MathSettings m;
  m.operation = static_cast<MathOperation>(std::max(math_box_->currentIndex(), 0));
  m.half_span =
      kMathHalfSpans[static_cast<std::size_t>(std::max(math_scale_box_->currentIndex(), 0))];
  return m;
}

ScopeViewState ScopeViews::State() const {
  ScopeViewState s;
  s.view = View();
  s.spectrum = spectrum_->Settings();
  s.math = Math();
  s.xy_equal_scales = xy_->EqualScales();
  return s;
}

// The spectrum and XY settings go in before the view, so that a panel shown by SetView draws with
// them at once. The two handlers are then called directly, since a box whose index did not change
// sends no signal, as with the default state in the constructor. MathChanged can therefore be
// emitted more than once per call.
void ScopeViews::ApplyState(const ScopeViewState& state) {
  spectrum_->ApplySettings(state.spectrum);
  xy_->SetEqualScales(state.xy_equal_scales);
  math_box_->setCurrentIndex(static_cast<int>(state.math.operation));
  // The half span is compared exactly. A value that is not in the table selects item 6.
  const auto* span = std::find(kMathHalfSpans.begin(), kMathHalfSpans.end(), state.math.half_span);
  math_scale_box_->setCurrentIndex(
      span == kMathHalfSpans.end() ? 6 : static_cast<int>(span - kMathHalfSpans.begin()));
  SetView(state.view);
  ViewChanged();
  MathSettingsChanged();
}

// Switching between the two spectrum layouts only turns the splitter: the spectrum is active
// already, so nothing is computed again.
void ScopeViews::ViewChanged() {
  const ScopeView view = View();
  const bool spectrum = view == ScopeView::SpectrumBelow || view == ScopeView::SpectrumBeside;
  const bool xy = view == ScopeView::Xy;
  scope_.ViewSplitter().setOrientation(view == ScopeView::SpectrumBelow ? Qt::Vertical
                                                                        : Qt::Horizontal);
  spectrum_->Panel()->setVisible(spectrum);
  xy_->Panel()->setVisible(xy);
  // Must be read before the SetActive calls below, which overwrite the old state. The redraw in
  // turn has to follow them, because SpectrumView::Show returns at once while inactive.
  const bool newly_shown = (spectrum && !spectrum_->Active()) || (xy && !xy_->Active());
  spectrum_->SetActive(spectrum);
  xy_->SetActive(xy);
  // A view just shown draws the capture already on the time chart at once.
  if (newly_shown && !last_.Empty()) Show();
}

// The axis is symmetric about zero, so a half span of 5 gives -5 to 5. The signal goes out last,
// when math_ and math_unit_ already hold the new result for whoever reads them.
void ScopeViews::MathSettingsChanged() {
  const MathSettings m = Math();
  ChartView& chart = scope_.Chart1();
  chart.SetAxisRange(ChartAxis::Math, -m.half_span, m.half_span);
  chart.SetAxisShown(ChartAxis::Math, m.operation != MathOperation::Off);
  DrawMath();
  emit MathChanged();
}

// Recomputes math_ from the last drawn capture and puts it on the chart. An empty result clears
// and hides the series, so no trace of an earlier capture stays behind. The unit and the axis
// title are updated in either case.
void ScopeViews::DrawMath() {
  const MathSettings m = Math();
  const CaptureCsvChannels channels = last_.Channels();
  ComputeMathTrace(m.operation, channels.ch1, channels.ch2, last_.info.sample_count, math_);
  math_unit_ = MathUnit(m.operation, last_.Unit(1), last_.Unit(2));
  ChartView& chart = scope_.Chart1();
  chart.SetAxisTitle(ChartAxis::Math,
                     QStringLiteral("MATH (%1)").arg(QString::fromStdString(math_unit_)));
  const bool shown = !math_.empty();
  if (shown) {
    const double step = scope::TimeStepUs(last_.info.sample_rate_index);
    // Only the drawn part is cut to the room reserved in the constructor; math_ keeps all its
    // samples for MathSamples.
    const std::size_t n = std::min<std::size_t>(math_.size(), WaveDisplay::kMaxTracePoints);
    chart.LoadSeriesWith(math_series_, n, [&](double* times, double* levels) {
      for (std::size_t i = 0; i < n; ++i) {
        // The first sample stands at time 0. With a step of 0.5, sample 4 stands at 2.0.
        times[i] = static_cast<double>(i) * step;
        levels[i] = math_[i];
      }
    });
  } else {
    chart.ClearSeries(math_series_);
  }
  chart.SetSeriesVisible(math_series_, shown);
}

// Runs for each new capture, and from ViewChanged when a panel has just appeared. The math trace
// is redrawn whichever view is chosen, as it belongs to the time chart.
void ScopeViews::Show() {
  DrawMath();
  emit MathChanged();
  spectrum_->Show(last_);
  const CaptureCsvInfo& info = last_.info;
  const bool current = info.measuring_mode == items::kModeHighSideCurrent;
  // In the high-side current mode CH1 reads in mA: range index 1 selects 1200 and any other index
  // 120. In the other modes the index is clamped to the table, so 9 would read entry 7.
  const double ch1_scale =
      current ? kCurrentFullScaleMa[info.current_range_index == 1]
              : scope::kFullScale[static_cast<std::size_t>(std::clamp(info.ch1_range_index, 0, 7))];
  const double ch2_scale =
      scope::kFullScale[static_cast<std::size_t>(std::clamp(info.ch2_range_index, 0, 7))];
  xy_->Show(last_, ch1_scale, ch2_scale);
}

namespace {

// The position of value in choices, or 0 when it is not there, so that the result is always a
// usable index of a table with entries.
template <typename Array, typename Value>
int IndexOf(const Array& choices, Value value) {
  const auto found = std::find(choices.begin(), choices.end(), value);
  return found == choices.end() ? 0 : static_cast<int>(found - choices.begin());
}

}  // namespace

// Enumerators and table positions are stored as plain numbers. Reordering an enum,
// kSpectrumAverageChoices or kMathHalfSpans would change the meaning of files already saved.
// SetupSteps reads the same keys back.
void ScopeViews::SaveSetup(SetupValues& setup) const {
  const ScopeViewState state = State();
  setup.Set("view", static_cast<int>(state.view));
  setup.Set("spectrum_window", static_cast<int>(state.spectrum.window));
  setup.Set("spectrum_unit", static_cast<int>(state.spectrum.unit));
  setup.Set("spectrum_averages", IndexOf(kSpectrumAverageChoices, state.spectrum.averages));
  setup.Set("math_operation", static_cast<int>(state.math.operation));
  setup.Set("math_scale", IndexOf(kMathHalfSpans, state.math.half_span));
  setup.Set("xy_equal_scales", state.xy_equal_scales ? 1 : 0);
}

// The step holds its own copy of setup, since it may run after the caller's is gone. It also holds
// this, so the object must still exist when it runs.
std::vector<SetupStep> ScopeViews::SetupSteps(const SetupValues& setup) {
  // The views send nothing to the instrument: one step sets them all.
  return {[this, setup] {
    // Read when the step runs, not when it is made, so a key the file lacks keeps the value of
    // that moment.
    ScopeViewState state = State();
    if (const auto v = setup.Get("view")) state.view = static_cast<ScopeView>(*v);
    if (const auto v = setup.Get("spectrum_window")) {
      state.spectrum.window = static_cast<SpectrumWindow>(*v);
    }
    if (const auto v = setup.Get("spectrum_unit"))
      state.spectrum.unit = static_cast<SpectrumUnit>(*v);
    if (const auto v = setup.Get("spectrum_averages")) {
      // The file holds the position in the table and the state the value itself; ApplyState looks
      // the position up again.
      state.spectrum.averages = kSpectrumAverageChoices[static_cast<std::size_t>(*v)];
    }
    if (const auto v = setup.Get("math_operation")) {
      state.math.operation = static_cast<MathOperation>(*v);
    }
    if (const auto v = setup.Get("math_scale")) {
      state.math.half_span = kMathHalfSpans[static_cast<std::size_t>(*v)];
    }
    if (const auto v = setup.Get("xy_equal_scales")) state.xy_equal_scales = *v != 0;
    ApplyState(state);
  }};
}

void ScopeViews::AddToViewRow(QWidget* widget) {
  // Adding the widget to the layout first makes it a child of the bar. Qt needs both widgets of a
  // tab order pair in the same window.
  view_row_->addWidget(widget);
  // Tab goes along the row to it before the references' row below.
  QWidget::setTabOrder(math_scale_box_, widget);
}

}  // namespace velmax
