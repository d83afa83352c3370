// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/spectrum_view.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <future>

#include "core/measurements.h"
#include "platform/translation.h"
#include "scope/chart_view.h"
#include "scope/drawn_capture.h"
#include "widgets/labelled_box.h"
#include "widgets/named.h"

namespace velmax {
namespace {

// The dBV axis: a little above the largest full scale (14 V peak is +19.9 dBV), down to well
// below a 16-bit converter's floor.
constexpr double kDbvTop = 30.0;
constexpr double kDbvBottom = -140.0;
// A cursor line spans these levels (dBV or V): beyond either axis.
constexpr double kCursorLineLevel = 1000.0;
// From this length on, the two channels are transformed on two threads; below it a thread's
// start costs more than it saves.
constexpr std::size_t kParallelSamples = 65536;

// Converts each bin's RMS value to the unit shown. Show may run this for both channels at the same
// time, so it touches only its arguments.
void Levels(const Spectrum& s, SpectrumUnit unit, std::vector<double>& out) {
  out.resize(s.rms.size());
  for (std::size_t k = 0; k < s.rms.size(); ++k) out[k] = SpectrumLevel(s.rms[k], unit);
}

// Indexed by channel, CH1 first. The curves, peak markers and peak texts share these, and the peak
// labels' style sheets name the same two colours.
const QColor kTraceColours[2] = {Qt::cyan, Qt::yellow};
const QColor kCursorColour(255, 120, 0);

// An item of a core table, in the language chosen.
QString Text(std::string_view item) {
  const std::string_view text = TrView(item);
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Frequency labels in Hz, kHz or MHz.
class FrequencyTicker : public QCPAxisTicker {
 protected:
  // Replaces the plot's own number format by four significant digits and a unit chosen from the
  // tick's size without its sign: 1500 reads "1.5 kHz", 2000000 reads "2 MHz" and 250 reads "250
  // Hz".
  QString getTickLabel(double tick, const QLocale& locale, QChar format, int precision) override {
    (void)locale;
    (void)format;
    (void)precision;
    const double size = std::fabs(tick);
    if (size >= 1e6) return QString::number(tick / 1e6, 'g', 4) + QStringLiteral(" MHz");
    if (size >= 1e3) return QString::number(tick / 1e3, 'g', 4) + QStringLiteral(" kHz");
    return QString::number(tick, 'g', 4) + QStringLiteral(" Hz");
  }
};

}  // namespace

// Builds the panel from top to bottom. Afterwards Show computes the spectra into channels_ and
// their levels into levels_, Redraw brings these to the chart and the peak labels, and ShowCursors
// reads the cursors' levels from the same channels_. Redraw and ShowCursors can thus run again at
// any time without a capture. The widgets belong to their Qt parents and the plot items to the
// chart.
SpectrumView::SpectrumView(QWidget* parent) : QObject(parent) {
  panel_ = new QWidget(parent);
  panel_->setObjectName(QStringLiteral("ScopeSpectrumPanel"));
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(6);
  window_box_ = LabelledComboBox("ComboBoxSpectrumWindow", T("窗函数"), panel_, controls);
  for (std::string_view item : kSpectrumWindowItems) window_box_->addItem(Text(item));
  unit_box_ = LabelledComboBox("ComboBoxSpectrumUnit", T("幅度"), panel_, controls);
  for (std::string_view item : kSpectrumUnitItems) unit_box_->addItem(Text(item));
  controls->addStretch(1);
  column->addLayout(controls);
  // The averaging and the peaks, and each cursor, take rows of their own, so that the panel
  // stays narrow enough to stand beside the time chart.
  auto* peaks = new QHBoxLayout;
  peaks->setSpacing(6);
  average_box_ = LabelledComboBox("ComboBoxSpectrumAverage", T("平均次数"), panel_, peaks);
  for (int n : kSpectrumAverageChoices) average_box_->addItem(QString::number(n));
  peaks->addSpacing(8);
  const char* peak_names[2] = {"LabelSpectrumPeak1", "LabelSpectrumPeak2"};
  for (int c = 0; c < 2; ++c) {
    const QString caption = T("CH%1峰值").arg(c + 1);
    peak_labels_[c] =
        Named(new QLabel(T("CH%1 峰值 --").arg(c + 1), panel_), peak_names[c], caption);
    peak_labels_[c]->setStyleSheet(
        QStringLiteral("color: %1; background: black; padding: 1px 3px;")
            .arg(c == 0 ? QStringLiteral("cyan") : QStringLiteral("yellow")));
    // A long reading takes the room there is (its tooltip holds it whole) and never widens
    // the panel.
    peak_labels_[c]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With its size hint ignored the label could be squeezed to nothing; this keeps a readable
    // minimum.
    peak_labels_[c]->setMinimumWidth(90);
    peaks->addWidget(peak_labels_[c], 1);
  }
  peaks->addStretch(1);
  column->addLayout(peaks);

  chart_ = Named(new ChartView(panel_), "ChartSpectrum", T("频谱"));
  chart_->setMinimumSize(200, 110);
  chart_->SetAxisTitle(ChartAxis::Bottom, QStringLiteral("(Hz)"));
  chart_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new FrequencyTicker));
  // A zoom or pan of the user's stands until the rate changes.
  connect(chart_, &ChartView::TimeSpanChosen, this, [this] { span_chosen_ = true; });
  chart_->SetAxisShown(ChartAxis::Right, false);
  for (int c = 0; c < 2; ++c) {
    series_[c] = chart_->AddSeries(QStringLiteral("SpectrumCH%1").arg(c + 1), ChartAxis::Left,
                                   kTraceColours[c]);
  }
  const char* line_names[2] = {"CursorF1", "CursorF2"};
  for (int c = 0; c < 2; ++c) {
    cursor_lines_[c] =
        chart_->AddSeries(QString::fromLatin1(line_names[c]), ChartAxis::Left, kCursorColour);
    // The line reaches far beyond the spectrum in both directions. If it counted in the automatic
    // scaling used for volts, the curves would be pressed flat.
    chart_->SetSeriesScaled(cursor_lines_[c], false);
    chart_->SetSeriesVisible(cursor_lines_[c], false);
    // The plot takes ownership of the items made on it, so the marker and the text below are never
    // deleted here.
    auto* marker = new QCPItemTracer(chart_);
    marker->setStyle(QCPItemTracer::tsCircle);
    marker->setSize(9);
    marker->setPen(QPen(kTraceColours[c]));
    marker->setVisible(false);
    peak_markers_[c] = marker;
    // The peak's reading in the plot's top right corner, above the noise, never cut.
    auto* text = new QCPItemText(chart_);
    text->setColor(kTraceColours[c]);
    text->setBrush(QBrush(QColor(0, 0, 0, 200)));
    text->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    text->setPadding(QMargins(3, 1, 3, 1));
    if (c == 0) {
      // Placed as a fraction of the plot area and not in plot coordinates, so the text keeps its
      // corner when the axes are zoomed or panned.
      text->position->setType(QCPItemPosition::ptAxisRectRatio);
      text->position->setCoords(0.99, 0.02);
    } else {
      // Under CH1's reading.
      text->position->setParentAnchor(peak_texts_[0]->bottomRight);
      // With a parent anchor these are pixels: the text starts 2 pixels below CH1's. The anchor
      // needs peak_texts_[0], which the first pass of the loop has set.
      text->position->setCoords(0, 2);
    }
    text->setVisible(false);
    peak_texts_[c] = text;
  }
  column->addWidget(chart_, 1);

  QHBoxLayout* cursor_rows[2] = {new QHBoxLayout, new QHBoxLayout};
  const char* button_names[2] = {"ButtonSpectrumF1", "ButtonSpectrumF2"};
  const char* box_names[2] = {"SpinSpectrumF1", "SpinSpectrumF2"};
  const char* label_names[2] = {"LabelSpectrumF1", "LabelSpectrumF2"};
  for (int c = 0; c < 2; ++c) {
    const QString name = QStringLiteral("F%1").arg(c + 1);
    // The button arms the cursor for a click on the chart; the box places it by hand.
    auto* button = Named(new QPushButton(name, panel_), button_names[c], T("频率光标%1").arg(name));
    button->setCheckable(true);
    button->setMaximumWidth(40);
    cursor_buttons_[c] = button;
    auto* box = Named(new QDoubleSpinBox(panel_), box_names[c], T("频率光标%1 (Hz)").arg(name));
    box->setDecimals(1);
    // Holds the cursor at 0, which means not placed, until Show knows the sampling rate and opens
    // the range.
    box->setRange(0, 0);
    box->setSuffix(QStringLiteral(" Hz"));
    box->setMinimumWidth(90);
    cursor_boxes_[c] = box;
    auto* label = Named(new QLabel(QStringLiteral("--"), panel_), label_names[c],
                        T("频率光标%1读数").arg(name));
    label->setMinimumWidth(80);
    cursor_labels_[c] = label;
    QHBoxLayout* cursors = cursor_rows[c];
    cursors->setSpacing(6);
    cursors->addWidget(button);
    cursors->addWidget(box);
    cursors->addWidget(label);
    connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] { ShowCursors(); });
    // Arming one cursor disarms the other, so a click moves one cursor at most. Both may be off,
    // and switching the other off calls this handler with on false, where it ends.
    connect(button, &QPushButton::toggled, this, [this, c](bool on) {
      if (on) cursor_buttons_[1 - c]->setChecked(false);
    });
  }
  cursor_rows[1]->addWidget(new QLabel(QStringLiteral("F2-F1"), panel_));
  cursor_delta_ =
      Named(new QLabel(QStringLiteral("--"), panel_), "LabelSpectrumF2F1", QStringLiteral("F2-F1"));
  cursor_rows[1]->addWidget(cursor_delta_);
  for (QHBoxLayout* cursors : cursor_rows) {
    cursors->addStretch(1);
    column->addLayout(cursors);
  }

  // Connected once the boxes are filled and the chart exists, since filling them changes their
  // index and SettingsChanged draws on the chart.
  for (QComboBox* box : {window_box_, unit_box_, average_box_}) {
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SpectrumView::SettingsChanged);
  }
  connect(chart_, &QCustomPlot::mousePress, this,
          [this](QMouseEvent* event) { ChartPressed(event->button(), event->pos()); });
  // Sets the level axis and puts the empty readings in place. It reaches Redraw and ShowCursors,
  // so the series, markers, labels and cursor boxes must all exist by now.
  ApplySettings(SpectrumSettings{});
  // A placeholder: half_rate_ is still 0, so the first capture with a rate sets the real range.
  chart_->SetAxisRange(ChartAxis::Bottom, 0, 1);
}

// The boxes hold the settings; there is no second copy to keep in step. An index of -1, for no
// selection, counts as the first item.
SpectrumSettings SpectrumView::Settings() const {
  SpectrumSettings s;
  s.window = static_cast<SpectrumWindow>(std::max(window_box_->currentIndex(), 0));
  s.unit = static_cast<SpectrumUnit>(std::max(unit_box_->currentIndex(), 0));
  s.averages =
      kSpectrumAverageChoices[static_cast<std::size_t>(std::max(average_box_->currentIndex(), 0))];
  return s;
}

// An averaging count that is not among the choices falls back to the first one.
void SpectrumView::ApplySettings(const SpectrumSettings& settings) {
  window_box_->setCurrentIndex(static_cast<int>(settings.window));
  unit_box_->setCurrentIndex(static_cast<int>(settings.unit));
  const auto* choice =
      std::find(kSpectrumAverageChoices.begin(), kSpectrumAverageChoices.end(), settings.averages);
  average_box_->setCurrentIndex(choice == kSpectrumAverageChoices.end()
                                    ? 0
                                    : static_cast<int>(choice - kSpectrumAverageChoices.begin()));
  // Called directly because boxes that already stood at these items send no signal.
  SettingsChanged();
}

void SpectrumView::SettingsChanged() {
  // A new window or count starts the mean afresh (ChannelSpectrum sees the change); a new unit
  // only redraws what is there.
  if (Settings().unit == SpectrumUnit::Dbv) {
    // In dBV the range is fixed, so successive captures can be compared by eye; in volts the axis
    // follows the data.
    chart_->SetAxisRange(ChartAxis::Left, kDbvBottom, kDbvTop);
    chart_->SetAxisTitle(ChartAxis::Left, QStringLiteral("(dBV)"));
  } else {
    chart_->SetAxisAutomatic(ChartAxis::Left, true);
    chart_->SetAxisTitle(ChartAxis::Left, QStringLiteral("(V)"));
  }
  // Works on the spectra already computed. A new window or averaging count therefore shows only
  // with the next capture.
  Redraw();
}

// Computes the spectra of the drawn channels, then redraws. A capture that arrives while the view
// is inactive is not taken into the mean, so SetActive(true) must come before the call that is to
// draw.
void SpectrumView::Show(const DrawnCapture& capture) {
  if (!active_) return;
  // Read once here, on the GUI thread, because the second thread below must not touch the boxes.
  const SpectrumSettings settings = Settings();
  const double rate = capture.SamplesPerSecond();
  std::array<std::size_t, 2> counts{};
  for (int c = 0; c < 2; ++c) {
    // The flag and the unit are kept because Redraw and the cursors use them later, when the
    // capture is no longer at hand.
    drawn_[c] = c == 0 ? capture.ch1_drawn : capture.ch2_drawn;
    units_[c] = capture.Unit(c + 1);
    const std::vector<float>& samples = c == 0 ? capture.ch1 : capture.ch2;
    // The shorter of the two lengths, so that Update never reads past the samples: 1000 samples
    // with a count of 800 give 800.
    counts[c] = std::min<std::size_t>(samples.size(), capture.info.sample_count);
    if (drawn_[c]) {
      channels_[c].Prepare(counts[c]);  // planning stays on this thread
    } else {
      // Drops the old spectrum, so that a channel switched off leaves no curve or cursor reading.
      channels_[c].Clear();
    }
  }
  // Both channels at once: each has its own plan and buffers, so a long capture's two
  // transforms take the time of one where there are two cores.
  auto update = [&](int c) {
    const std::vector<float>& samples = c == 0 ? capture.ch1 : capture.ch2;
    // Index c selects separate objects in channels_, levels_ and levels_unit_, which is what lets
    // two calls run at the same time. Anything shared that is written here would need a lock.
    const Spectrum& s = channels_[c].Update(samples.data(), counts[c], rate, settings);
    Levels(s, settings.unit, levels_[c]);
    levels_unit_[c] = settings.unit;
  };
  if (drawn_[0] && drawn_[1] && counts[0] >= kParallelSamples) {
    // The launch policy forces a real thread; the default could put the work off until get().
    std::future<void> second = std::async(std::launch::async, update, 1);
    update(0);
    // Waits for CH2 before Redraw reads its spectrum, and passes on an exception thrown there.
    second.get();
  } else {
    for (int c = 0; c < 2; ++c) {
      if (drawn_[c]) update(c);
    }
  }
  // The frequency axis depends on the rate alone, so a new rate gives up the user's zoom and
  // starts from the full span.
  if (rate / 2 != half_rate_) {
    half_rate_ = rate / 2;
    span_chosen_ = false;
    chart_->SetAxisRange(ChartAxis::Bottom, 0, half_rate_);
    // A cursor above the new limit is moved down to it: one at 400 kHz goes to 250 kHz when half
    // the rate is 250 kHz. That change calls ShowCursors, which is why half_rate_ and the spectra
    // are updated first.
    for (QDoubleSpinBox* box : cursor_boxes_) box->setRange(0, half_rate_);
  }
  Redraw();
  if (!span_chosen_) ShowSpanOfInterest();
}

// Sets the upper end of the frequency axis from the peaks. Show calls it for each capture until
// the user zooms or pans, so the span follows a moving tone.
void SpectrumView::ShowSpanOfInterest() {
  // Up to ten times the highest peak shown, on a 1-2-5 step, and never under 32 bins: a
  // 1 kHz tone at 1M reads in the middle of the plot, not as a line at its left edge.
  double highest = 0;
  double bin_hz = 0;
  for (int c = 0; c < 2; ++c) {
    const Spectrum& s = channels_[c].Last();
    if (!drawn_[c] || s.Empty()) continue;
    bin_hz = std::max(bin_hz, s.bin_hz);
    if (const std::optional<SpectrumPeak> peak = FindSpectrumPeak(s)) {
      highest = std::max(highest, peak->frequency_hz);
    }
  }
  // Without a spectrum there is nothing to scale by, and the logarithm of 0 below would give no
  // usable decade. The axis stays as it is.
  if (half_rate_ <= 0 || bin_hz <= 0) return;
  // For a 3 kHz peak and 100 Hz bins this is the larger of 30000 and 3200. The decade below is
  // 10000; steps 1 and 2 fall short and 5 fits, so the axis ends at 50 kHz.
  const double wanted = std::max(10.0 * highest, 32.0 * bin_hz);
  double upper = std::pow(10.0, std::floor(std::log10(wanted)));
  // Step 10 covers what lies above five times the decade: 60000 becomes 100000.
  for (double step : {1.0, 2.0, 5.0, 10.0}) {
    if (upper * step >= wanted) {
      upper *= step;
      break;
    }
  }
  // Nothing is computed above half the rate, so a 50 kHz span ends at 25 kHz when half the rate is
  // 25 kHz.
  chart_->SetAxisRange(ChartAxis::Bottom, 0, std::min(upper, half_rate_));
}

// Found anew from the stored spectrum at each call; no value means that no peak was found.
std::optional<SpectrumPeak> SpectrumView::Peak(int channel) const {
  return FindSpectrumPeak(Shown(channel));
}

// Channel numbers start at 1. Here and in the other accessors, a number other than 2 reads as CH1.
QString SpectrumView::LevelText(double rms, int channel) const {
  return QString::fromStdString(SpectrumLevelText(rms, Settings().unit, units_[channel == 2]));
}

// Draws curves, peaks and cursors from the stored spectra without any transform, so a change of
// unit is cheap. A channel with nothing to show has its curve, marker and readings reset together,
// so none outlives the data it came from.
void SpectrumView::Redraw() {
  const SpectrumUnit unit = Settings().unit;
  for (int c = 0; c < 2; ++c) {
    const Spectrum& s = channels_[c].Last();
    if (!drawn_[c] || s.Empty()) {
      chart_->ClearSeries(series_[c]);
      peak_markers_[c]->setVisible(false);
      peak_texts_[c]->setVisible(false);
      peak_labels_[c]->setText(T("CH%1 峰值 --").arg(c + 1));
      continue;
    }
    // Show has the levels in this unit already; a change of unit converts them here.
    if (levels_[c].size() != s.rms.size() || levels_unit_[c] != unit) {
      // Also brings the two lengths together: the copy below writes all of levels_ into a buffer
      // meant for one value per bin.
      Levels(s, unit, levels_[c]);
    }
    levels_unit_[c] = unit;
    chart_->LoadSeriesWith(series_[c], s.rms.size(), [&](double* f, double* level) {
      std::copy(levels_[c].begin(), levels_[c].end(), level);
      for (std::size_t k = 0; k < s.rms.size(); ++k) f[k] = s.FrequencyOf(k);
    });
    const std::optional<SpectrumPeak> peak = FindSpectrumPeak(s);
    if (!peak) {
      // The curve stays; only the peak's marker and readings go.
      peak_markers_[c]->setVisible(false);
      peak_texts_[c]->setVisible(false);
      peak_labels_[c]->setText(T("CH%1 峰值 --").arg(c + 1));
      continue;
    }
    const QString text = QString::fromStdString(FrequencyText(peak->frequency_hz)) +
                         QStringLiteral(" ") + LevelText(peak->rms, c + 1);
    // The marker takes the peak bin's own frequency and level, so it sits on a point of the drawn
    // curve. The text uses the frequency and RMS value that the peak search returned.
    peak_markers_[c]->position->setCoords(s.FrequencyOf(peak->bin),
                                          SpectrumLevel(s.rms[peak->bin], unit));
    peak_markers_[c]->setVisible(true);
    peak_texts_[c]->setText(text);
    peak_texts_[c]->setVisible(true);
    peak_labels_[c]->setText(T("CH%1 峰值 ").arg(c + 1) + text);
    peak_labels_[c]->setToolTip(peak_labels_[c]->text());
  }
  // After both channels, because each cursor's text lists the levels of both.
  ShowCursors();
  chart_->Refresh();
}

void SpectrumView::PlaceCursor(int cursor, double frequency_hz) {
  // The box limits the value to its range and rounds it to one decimal, so 1234.56 becomes 1234.6.
  cursor_boxes_[cursor == 2]->setValue(frequency_hz);
  // The box signals only a changed value; this also updates the readings when the cursor is set
  // where it already stood.
  ShowCursors();
}

double SpectrumView::CursorFrequency(int cursor) const {
  // The box's value is the cursor's position, so this returns it as limited and rounded, not as it
  // was passed to PlaceCursor.
  return cursor_boxes_[cursor == 2]->value();
}

void SpectrumView::ChartPressed(Qt::MouseButton button, const QPoint& pixel) {
  if (button != Qt::LeftButton) return;
  for (int c = 0; c < 2; ++c) {
    if (!cursor_buttons_[c]->isChecked()) continue;
    // A click left of zero gives 0, which ShowCursors treats as not placed, so it takes the cursor
    // away.
    PlaceCursor(c + 1, std::max(chart_->PixelToValue(ChartAxis::Bottom, pixel.x()), 0.0));
    // One click per arming: further clicks leave the cursor where it is until its button is
    // pressed again.
    cursor_buttons_[c]->setChecked(false);
  }
}

// Draws both cursor lines and writes their readings from the boxes and the stored spectra. A
// cursor at 0 Hz counts as not placed: its line is hidden and its label shows dashes.
void SpectrumView::ShowCursors() {
  bool any = false;
  for (int c = 0; c < 2; ++c) {
    const double f = cursor_boxes_[c]->value();
    const bool placed = half_rate_ > 0 && f > 0;
    chart_->SetSeriesVisible(cursor_lines_[c], placed);
    if (!placed) {
      cursor_labels_[c]->setText(QStringLiteral("--"));
      continue;
    }
    any = true;
    // Two points at the same frequency make a vertical line.
    const double times[2] = {f, f};
    const double levels[2] = {-kCursorLineLevel, kCursorLineLevel};
    chart_->LoadSeries(cursor_lines_[c], times, levels, 2);
    QString text = QString::fromStdString(FrequencyText(f));
    for (int channel = 0; channel < 2; ++channel) {
      const Spectrum& s = channels_[channel].Last();
      // A channel without a spectrum is left out of the text; indexing its empty bins would read
      // out of bounds.
      if (!drawn_[channel] || s.Empty()) continue;
      text += QStringLiteral(" CH%1 ").arg(channel + 1) + LevelText(s.rms[s.BinAt(f)], channel + 1);
    }
    cursor_labels_[c]->setText(text);
  }
  // Signed, F2 minus F1: cursors at 1000 and 3000 Hz give 2000 Hz. One placed cursor is enough,
  // and the other then counts as 0 Hz.
  cursor_delta_->setText(any ? QString::fromStdString(FrequencyText(cursor_boxes_[1]->value() -
                                                                    cursor_boxes_[0]->value()))
                             : QStringLiteral("--"));
}

}  // namespace velmax
