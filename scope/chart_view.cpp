// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/chart_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/focus_ring_style.h"
#include "scope/chart_description.h"
#include "scope/chart_style.h"
#include "scope/trace_envelope.h"

namespace velmax {
namespace {

// Older zoom steps beyond this are forgotten; nobody steps back further by hand.
constexpr int kMaxZoomHistory = 64;
// A right drag shorter than this is a click, not a zoom.
constexpr int kMinZoomDragPixels = 4;
// Time span factor per wheel notch (120 eighths of a degree).
constexpr double kWheelZoomPerNotch = 0.8;

}  // namespace

// Owns the plot's axes, the time zoom and each series' full set of points, and hands the plot only
// thinned copies. Loading, hiding or clearing a series first runs FollowData, which refits the
// automatic axes, then Refresh, which queues a replot. Once that replot's layout is done,
// PlotEnvelopes fills the graphs for the current span and width. Mouse, wheel and key handlers
// change the time axis through ZoomTime, UndoZoom and FitTime, or watch the base class pan it.
// series_data_ runs parallel to the graphs, so a series index serves both.
ChartView::ChartView(QWidget* parent) : QCustomPlot(parent) {
  StyleChartBackground(this);
  for (QCPAxis* axis : {xAxis, yAxis, yAxis2}) StyleAxis(axis);
  yAxis2->setVisible(true);
  math_axis_ = axisRect()->addAxis(QCPAxis::atRight);
  StyleAxis(math_axis_);
  math_axis_->setVisible(false);
  // Only the time axis is dragged or zoomed by the mouse; the level axes belong to the range,
  // offset and height controls.
  setInteractions(QCP::iRangeDrag);
  // No phFastPolylines: it draws a trace as one line per pair of points, which costs several
  // times one polyline once the trace is smoothed (up to two points per pixel column).
  axisRect()->setRangeDrag(Qt::Horizontal);
  axisRect()->setRangeDragAxes(xAxis, nullptr);
  axisRect()->setRangeZoom(Qt::Horizontal);
  axisRect()->setRangeZoomAxes(xAxis, nullptr);
  // A click gives the chart the keyboard (Home fits the time axis); Tab passes it by, the
  // display buttons offer the same.
  setFocusPolicy(Qt::ClickFocus);
  zoom_band_ = new QRubberBand(QRubberBand::Rectangle, this);
  zoom_band_->hide();
  note_ = new QCPItemText(this);
  note_->setClipToAxisRect(true);
  note_->position->setType(QCPItemPosition::ptAxisRectRatio);
  // From the plot's left edge: on a narrow chart the end is cut, never the beginning.
  note_->position->setCoords(0.0, 0.0);
  note_->setPositionAlignment(Qt::AlignTop | Qt::AlignLeft);
  note_->setPadding(QMargins(6, 2, 6, 2));
  note_->setColor(QColor(255, 200, 120));
  note_->setBrush(QBrush(QColor(40, 40, 40, 200)));
  note_->setVisible(false);
  // The axis rect has its final width once the layout of a replot has run.
  connect(this, &QCustomPlot::afterLayout, this, &ChartView::PlotEnvelopes);
  new ChartDescription(this);
  AddFocusRing(this);  // the style's ring would not show on the dark plot
}

void ChartView::SetNote(const QString& text) {
  // Skips the replot when the same text already has the right visibility. The second test matters
  // because an unchanged text may belong to a note that is still hidden.
  if (note_->text() == text && note_->visible() == !text.isEmpty()) return;
  note_->setText(text);
  note_->setVisible(!text.isEmpty());
  Refresh();
}

QString ChartView::Note() const { return note_->visible() ? note_->text() : QString(); }

QCPAxis* ChartView::AxisOf(ChartAxis axis) const {
  switch (axis) {
    case ChartAxis::Bottom:
      return xAxis;
    case ChartAxis::Left:
      return yAxis;
    case ChartAxis::Right:
      return yAxis2;
    case ChartAxis::Math:
      return math_axis_;
  }
  // Reached only by a value outside the enumerators; the time axis then stands in, so callers can
  // use the pointer without a null check.
  return xAxis;
}

ChartView::AxisState& ChartView::StateOf(ChartAxis axis) {
  switch (axis) {
    case ChartAxis::Left:
      return left_state_;
    case ChartAxis::Right:
      return right_state_;
    case ChartAxis::Math:
      return math_state_;
    case ChartAxis::Bottom:
      break;
  }
  return bottom_state_;
}

const ChartView::AxisState& ChartView::StateOf(ChartAxis axis) const {
  return const_cast<ChartView*>(this)->StateOf(axis);
}

QCPGraph* ChartView::GraphOf(int series) const {
  QCPGraph* g = (series >= 0 && series < graphCount()) ? graph(series) : nullptr;
  // Every access by series index passes here, so the -1 that SeriesIndex gives for an unknown
  // title ends as an exception, not as a read outside series_data_.
  if (!g) throw std::out_of_range("chart series index out of range");
  return g;
}

int ChartView::AddSeries(const QString& title, ChartAxis level_axis, const QColor& colour,
                         bool stepped) {
  // The time axis is the key axis of every series. Giving it as the level axis too would plot a
  // trace against itself.
  if (level_axis == ChartAxis::Bottom) throw std::invalid_argument("series level axis");
  QCPGraph* g = addGraph(xAxis, AxisOf(level_axis));
  g->setName(title);
  g->setPen(QPen(colour));
  g->setLineStyle(stepped ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
  // Above one sample per pixel the graph draws a min/max envelope: long captures stay fast.
  g->setAdaptiveSampling(true);
  // Must go with each addGraph: PlotEnvelopes and FollowData use the graph's index for
  // series_data_ without a check. The vector may move as it grows, so a SeriesData reference must
  // not be held across this call.
  series_data_.emplace_back();
  return graphCount() - 1;
}

int ChartView::SeriesCount() const { return graphCount(); }

int ChartView::SeriesIndex(const QString& title) const {
  for (int i = 0; i < graphCount(); ++i) {
    if (graph(i)->name() == title) return i;
  }
  return -1;
}

QString ChartView::SeriesTitle(int series) const { return GraphOf(series)->name(); }

QColor ChartView::SeriesColour(int series) const { return GraphOf(series)->pen().color(); }

ChartAxis ChartView::SeriesLevelAxis(int series) const {
  const QCPAxis* axis = GraphOf(series)->valueAxis();
  if (axis == math_axis_) return ChartAxis::Math;
  // Whatever is neither the math axis nor yAxis2 counts as Left, which holds because AddSeries
  // rejects Bottom.
  return axis == yAxis2 ? ChartAxis::Right : ChartAxis::Left;
}

bool ChartView::SeriesStepped(int series) const {
  return GraphOf(series)->lineStyle() == QCPGraph::lsStepLeft;
}

void ChartView::SetSeriesVisible(int series, bool visible) {
  QCPGraph* g = GraphOf(series);
  if (g->visible() == visible) return;
  g->setVisible(visible);
  // Automatic axes count visible series only, so showing or hiding one can change their range.
  // This comes before the repaint so that both appear together.
  FollowData();
  Refresh();
}

bool ChartView::SeriesVisible(int series) const { return GraphOf(series)->visible(); }

ChartView::SeriesData& ChartView::DataOf(int series) {
  GraphOf(series);  // checks the index
  return series_data_[static_cast<std::size_t>(series)];
}

const ChartView::SeriesData& ChartView::DataOf(int series) const {
  return const_cast<ChartView*>(this)->DataOf(series);
}

void ChartView::SetSeriesScaled(int series, bool scaled) {
  // Points and graph stay untouched; the flag only tells FollowData whether the series may widen
  // an automatic axis.
  DataOf(series).scaled = scaled;
  FollowData();
  Refresh();
}

ChartView::SeriesData& ChartView::Reserve(int series, std::size_t count) {
  SeriesData& d = DataOf(series);
  // Storage only grows, and both vectors are resized together, so one index is valid in both.
  // d.count is left alone: the points in use change only in Loaded, and reserving room ahead does
  // not alter the trace.
  if (d.times.size() < count) {
    d.times.resize(count);
    d.levels.resize(count);
  }
  return d;
}

void ChartView::Loaded(int series, std::size_t count) {
  SeriesData& d = DataOf(series);
  d.count = count;
  // With no points the old level limits stay, which does no harm because FollowData passes over a
  // series whose count is 0.
  if (count > 0) {
    // Only the first count entries belong to this load. After a trace of 1000 points, one of 200
    // leaves 800 old levels behind it, which must not enter the range.
    const auto range = std::minmax_element(d.levels.begin(), d.levels.begin() + count);
    d.min_level = *range.first;
    d.max_level = *range.second;
  }
  // Time span and plot width may be the same as before the load, so without this flag
  // PlotEnvelopes would keep the old trace.
  d.fresh = true;
  FollowData();
  Refresh();
}

void ChartView::LoadSeries(int series, const double* times, const double* levels,
                           std::size_t count) {
  // LoadSeriesWith makes room first, then runs this copy, then calls Loaded. The caller's arrays
  // are therefore no longer needed once the call returns.
  LoadSeriesWith(series, count, [&](double* t, double* l) {
    std::copy_n(times, count, t);
    std::copy_n(levels, count, l);
  });
}

void ChartView::ClearSeries(int series) {
  SeriesData& d = DataOf(series);
  // Dropping the count is enough to empty the trace; the storage stays for the next load. The
  // envelope built from 0 points replaces the graph's data at the next replot.
  d.count = 0;
  d.fresh = true;
  FollowData();
  Refresh();
}

int ChartView::PointCount(int series) const { return static_cast<int>(DataOf(series).count); }

// Replots are queued, so right after a load this still gives the number from the previous
// envelope.
int ChartView::PlottedPointCount(int series) const { return GraphOf(series)->dataCount(); }

QPointF ChartView::Point(int series, int index) const {
  const SeriesData& d = DataOf(series);
  // Checked against count and not against the vector's size, since the storage may hold leftovers
  // of a longer trace beyond the valid points.
  if (index < 0 || static_cast<std::size_t>(index) >= d.count) {
    throw std::out_of_range("chart point index");
  }
  return QPointF(d.times[static_cast<std::size_t>(index)],
                 d.levels[static_cast<std::size_t>(index)]);
}

void ChartView::PlotEnvelopes() {
  const QCPRange span = xAxis->range();
  // A plot squeezed to no width still counts as one column, so the envelope is never asked for
  // zero columns.
  const int columns = std::max(axisRect()->width(), 1);
  for (int i = 0; i < graphCount(); ++i) {
    SeriesData& d = series_data_[static_cast<std::size_t>(i)];
    // An envelope stays valid while points, time span and width are all unchanged. A replot for a
    // moved cursor line thus rebuilds that line alone, not the long captures beside it.
    if (!d.fresh && d.plotted_from == span.lower && d.plotted_to == span.upper &&
        d.plotted_columns == columns) {
      continue;
    }
    const bool thinned = BuildTraceEnvelope(d.times.data(), d.levels.data(), d.count, span.lower,
                                            span.upper, columns, &envelope_);
    // The true says that the points are already in time order, which saves a sort. It rests on the
    // rule that loaded times never decrease.
    graph(i)->data()->set(envelope_, true);
    // A thinned trace is a dense zig-zag of whole columns: smoothing its edges costs most of
    // the repaint and shows nothing.
    graph(i)->setAntialiased(!thinned);
    d.fresh = false;
    // Remembers what this envelope was built for, so that the test at the top of the loop can skip
    // the series next time.
    d.plotted_from = span.lower;
    d.plotted_to = span.upper;
    d.plotted_columns = columns;
  }
}

void ChartView::SetAxisRange(ChartAxis axis, double minimum, double maximum) {
  // Without this the next load would run FollowData and replace the range just set.
  StateOf(axis).automatic = false;
  AxisOf(axis)->setRange(minimum, maximum);
  Refresh();
}

double ChartView::AxisMinimum(ChartAxis axis) const { return AxisOf(axis)->range().lower; }

double ChartView::AxisMaximum(ChartAxis axis) const { return AxisOf(axis)->range().upper; }

void ChartView::SetAxisAutomatic(ChartAxis axis, bool automatic) {
  StateOf(axis).automatic = automatic;
  // Switching on fits the axis at once. Switching off makes FollowData pass the axis over, so it
  // keeps the range it has.
  FollowData();
  Refresh();
}

bool ChartView::AxisAutomatic(ChartAxis axis) const { return StateOf(axis).automatic; }

void ChartView::SetAxisTitle(ChartAxis axis, const QString& title) {
  AxisOf(axis)->setLabel(title);
  Refresh();
}

QString ChartView::AxisTitle(ChartAxis axis) const { return AxisOf(axis)->label(); }

void ChartView::SetAxisInverted(ChartAxis axis, bool inverted) {
  AxisOf(axis)->setRangeReversed(inverted);
  Refresh();
}

bool ChartView::AxisInverted(ChartAxis axis) const { return AxisOf(axis)->rangeReversed(); }

void ChartView::SetAxisShown(ChartAxis axis, bool shown) {
  AxisOf(axis)->setVisible(shown);
  Refresh();
}

bool ChartView::AxisShown(ChartAxis axis) const { return AxisOf(axis)->visible(); }

void ChartView::SetAxisIntegerLabels(ChartAxis axis) {
  QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
  ticker->setTickStep(1.0);
  // With ssNone the step stays exactly 1 however wide the range is; a range from 0 to 8 gets nine
  // ticks. The number format below then prints them as "3", not "3.0".
  ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
  QCPAxis* a = AxisOf(axis);
  a->setTicker(ticker);
  a->setNumberFormat("f");
  a->setNumberPrecision(0);
  Refresh();
}

double ChartView::PixelToValue(ChartAxis axis, double pixel) const {
  return AxisOf(axis)->pixelToCoord(pixel);
}

QPointF ChartView::PixelToTimeLevel(const QPoint& pixel, ChartAxis level_axis) const {
  return QPointF(PixelToValue(ChartAxis::Bottom, pixel.x()), PixelToValue(level_axis, pixel.y()));
}

void ChartView::PushZoomHistory() {
  // Drops the oldest step when the list is full, so it holds 64 at most and the newest steps
  // survive.
  if (zoom_history_.size() >= kMaxZoomHistory) zoom_history_.removeFirst();
  zoom_history_.append({xAxis->range(), StateOf(ChartAxis::Bottom).automatic});
}

void ChartView::ZoomTime(double from, double to) {
  // Ends may come in either order: 5 and 2 give the span 2 to 5. The next test turns away an empty
  // span, and NaN as well, before anything reaches the history.
  if (from > to) std::swap(from, to);
  if (!(to > from)) return;
  // Has to come before the two changes below, since it records the old span together with the old
  // automatic flag.
  PushZoomHistory();
  StateOf(ChartAxis::Bottom).automatic = false;
  xAxis->setRange(from, to);
  // Sent after the range is set, so a directly connected slot already reads the new span from
  // AxisMinimum and AxisMaximum.
  emit TimeSpanChosen();
  Refresh();
}

bool ChartView::UndoZoom() {
  if (zoom_history_.isEmpty()) return false;
  const ZoomStep step = zoom_history_.takeLast();
  xAxis->setRange(step.span);
  StateOf(ChartAxis::Bottom).automatic = step.following;
  // If the axis followed the data before that zoom, this refits it to the points loaded now, which
  // may have changed since. If it was manual, it is skipped and the stored span stands.
  FollowData();
  Refresh();
  return true;
}

int ChartView::ZoomDepth() const { return zoom_history_.size(); }

void ChartView::FitTime() {
  // The span before the fit becomes a history step, so a right drag to the left brings it back.
  // Pans add no step of their own.
  PushZoomHistory();
  SetAxisAutomatic(ChartAxis::Bottom, true);
}

void ChartView::Refresh() { replot(QCustomPlot::rpQueuedReplot); }

void ChartView::Decorate(const QString& caption, const std::vector<LegendEntry>& legend,
                         const QStringList& lines) {
  const QColor text(220, 220, 220);
  if (!caption.isEmpty()) {
    // Pushes the axis rect down to row 1, which is why the legend's row further down depends on
    // whether there is a caption.
    plotLayout()->insertRow(0);
    caption_ = new QCPTextElement(this, caption, QFont(font().family(), 9));
    caption_->setTextColor(text);
    plotLayout()->addElement(0, 0, caption_);
  }
  // The member needs this-> because the parameter legend hides it. QCustomPlot enters new graphs
  // in the legend by itself, so it is emptied first to list only the series asked for.
  this->legend->clearItems();
  for (const LegendEntry& entry : legend) {
    QCPGraph* g = GraphOf(entry.series);
    // The graph's name is also the title that SeriesIndex searches, so the original is kept for
    // Undecorate before the legend text replaces it.
    renamed_.emplace_back(entry.series, g->name());
    g->setName(entry.text);
    g->addToLegend();
  }
  for (const QString& line : lines) {
    auto* element = new QCPTextElement(this, line, QFont(font().family(), 8));
    element->setTextColor(text);
    element->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
    this->legend->addElement(this->legend->rowCount(), 0, element);
    // These are not legend items, so clearItems does not remove them; Undecorate needs the
    // pointers to do it.
    legend_lines_.push_back(element);
  }
  this->legend->setBrush(QBrush(QColor(0, 0, 0, 200)));
  this->legend->setBorderPen(QPen(QColor(160, 160, 160)));
  this->legend->setTextColor(text);
  const bool shown = !legend.empty() || !lines.isEmpty();
  this->legend->setVisible(shown);
  if (shown) {
    // Beside the axis rect, at its top: the legend covers no trace.
    const int row = caption.isEmpty() ? 0 : 1;
    // take releases the legend from the inset layout without deleting it, so the same object can
    // move into the new column.
    axisRect()->insetLayout()->take(this->legend);
    legend_column_ = new QCPLayoutGrid;
    plotLayout()->addElement(row, 1, legend_column_);
    legend_column_->addElement(0, 0, this->legend);
    legend_column_->addElement(1, 0, new QCPLayoutElement(this));  // takes the height left
    legend_column_->setRowStretchFactor(0, 0.01);
    // Next to the plot's default stretch of 1, this tiny factor holds the legend column close to
    // its minimum width and leaves the rest to the traces.
    plotLayout()->setColumnStretchFactor(1, 0.01);
    legend_column_->setMargins(QMargins(0, 10, 6, 10));
  }
}

void ChartView::Undecorate() {
  if (caption_ != nullptr) {
    plotLayout()->remove(caption_);  // deletes it
    // Removing the caption leaves an empty row; simplify drops it and puts the axis rect back in
    // row 0.
    plotLayout()->simplify();
    caption_ = nullptr;
  }
  for (const auto& [series, name] : renamed_) GraphOf(series)->setName(name);
  renamed_.clear();
  for (QCPTextElement* line : legend_lines_) legend->remove(line);  // deletes it
  legend_lines_.clear();
  legend->clearItems();
  legend->simplify();
  legend->setVisible(false);
  if (legend_column_ != nullptr) {
    // Must come before the column is removed: a layout deletes the elements it still holds, and
    // the legend has to outlive it.
    legend_column_->take(legend);
    axisRect()->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignRight);
    plotLayout()->remove(legend_column_);  // deletes it and the filler
    plotLayout()->simplify();
    legend_column_ = nullptr;
  }
  Refresh();
}

QPixmap ChartView::Picture(const QString& caption, const std::vector<LegendEntry>& legend,
                           int width, int height, const QStringList& lines, double scale) {
  Decorate(caption, legend, lines);
  // Drawn at once, with no return to the event loop between Decorate and Undecorate, so the
  // decorated state does not appear on screen.
  const QPixmap picture = toPixmap(width, height, scale);
  Undecorate();
  return picture;
}

bool ChartView::PicturePdf(const QString& path, const QString& caption,
                           const std::vector<LegendEntry>& legend, int width, int height,
                           const QStringList& lines) {
  Decorate(caption, legend, lines);
  // The result is held until Undecorate has run, so the chart gets its own look back when the file
  // could not be written too.
  const bool saved = savePdf(path, width, height, QCP::epAllowCosmetic, QStringLiteral("Velmax"));
  Undecorate();
  return saved;
}

void ChartView::FollowData() {
  for (ChartAxis axis : {ChartAxis::Bottom, ChartAxis::Left, ChartAxis::Right, ChartAxis::Math}) {
    if (!StateOf(axis).automatic) continue;
    bool found = false;
    QCPRange span;
    QCPAxis* a = AxisOf(axis);
    for (int i = 0; i < graphCount(); ++i) {
      QCPGraph* g = graph(i);
      const SeriesData& d = series_data_[static_cast<std::size_t>(i)];
      if (!g->visible() || d.count == 0 || !d.scaled) continue;
      // Every series shares the time axis, while a level axis looks only at the series drawn
      // against it.
      const bool on_axis = axis == ChartAxis::Bottom || g->valueAxis() == a;
      if (!on_axis) continue;
      // Times never decrease, so the first and last are the extremes without a search; Loaded has
      // already found those of the levels. Series over 0 to 10 and 5 to 20 together give 0 to 20.
      const QCPRange r = axis == ChartAxis::Bottom ? QCPRange(d.times[0], d.times[d.count - 1])
                                                   : QCPRange(d.min_level, d.max_level);
      if (found) {
        span.expand(r);
      } else {
        span = r;
        found = true;
      }
    }
    // With nothing to follow, the axis keeps its last range.
    if (!found) continue;
    if (span.size() <= 0) {
      // A flat trace still gets an axis around it.
      const double pad = span.lower == 0 ? 1.0 : std::abs(span.lower) * 0.05;
      span = QCPRange(span.lower - pad, span.upper + pad);
    }
    a->setRange(span);
  }
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    for (std::size_t i = 0; i < drag_handles_.size(); ++i) {
      // Handles are asked in the order they were added, and the first to claim the press gets the
      // whole drag.
      if (!drag_handles_[i].grabs(event->pos())) continue;
      dragged_handle_ = static_cast<int>(i);
      // The base class, which would send this signal and start a pan, is bypassed, so the signal
      // goes out by hand.
      emit mousePress(event);
      event->accept();
      return;
    }
  }
  if (event->button() == Qt::LeftButton) {
    pan_pressed_ = true;
    pan_origin_ = xAxis->range();
  }
  if (event->button() == Qt::RightButton) {
    zoom_dragging_ = true;
    zoom_origin_ = event->pos();
    zoom_band_->setGeometry(QRect(zoom_origin_, QSize()));
    zoom_band_->show();
  }
  QCustomPlot::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
  if (dragged_handle_ >= 0) {
    drag_handles_[static_cast<std::size_t>(dragged_handle_)].moved(event->pos());
    emit mouseMove(event);
    return;
  }
  if (zoom_dragging_) {
    const QRect plot = axisRect()->rect();
    const int x = event->pos().x();
    // min and max keep the rectangle upright for a drag to the left as well. Its height is always
    // the whole plot, as only time is zoomed.
    zoom_band_->setGeometry(QRect(QPoint(std::min(zoom_origin_.x(), x), plot.top()),
                                  QPoint(std::max(zoom_origin_.x(), x), plot.bottom())));
  }
  QCustomPlot::mouseMoveEvent(event);
  // A left drag that moved the time axis is the user's span: the axis stops following.
  if (pan_pressed_ && (event->buttons() & Qt::LeftButton) && xAxis->range() != pan_origin_) {
    pan_pressed_ = false;  // reported once per drag
    // Otherwise the next load would refit the axis and throw the user's span away.
    StateOf(ChartAxis::Bottom).automatic = false;
    emit TimeSpanChosen();
  }
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (dragged_handle_ >= 0 && event->button() == Qt::LeftButton) {
    dragged_handle_ = -1;
    emit mouseRelease(event);
    return;
  }
  if (event->button() == Qt::LeftButton) pan_pressed_ = false;
  if (zoom_dragging_ && event->button() == Qt::RightButton) {
    zoom_dragging_ = false;
    zoom_band_->hide();
    const int dx = event->pos().x() - zoom_origin_.x();
    // Three pixels or fewer either way do nothing. From 4 to the right the dragged span is zoomed
    // in; from 4 to the left one history step is undone.
    if (dx >= kMinZoomDragPixels) {
      ZoomTime(PixelToValue(ChartAxis::Bottom, zoom_origin_.x()),
               PixelToValue(ChartAxis::Bottom, event->pos().x()));
    } else if (dx <= -kMinZoomDragPixels) {
      UndoZoom();
    }
  }
  QCustomPlot::mouseReleaseEvent(event);
}

void ChartView::wheelEvent(QWheelEvent* event) {
  QCustomPlot::wheelEvent(event);
  const double notches = event->angleDelta().y() / 120.0;
  // A purely sideways wheel movement has no vertical part. Its factor would be 1, adding a history
  // step that changes nothing.
  if (notches == 0) return;
  // One notch forward gives 0.8, two give 0.64, and one back gives 1.25, so a notch each way
  // cancels out.
  const double factor = std::pow(kWheelZoomPerNotch, notches);
  const double centre = PixelToValue(ChartAxis::Bottom, event->position().x());
  const QCPRange r = xAxis->range();
  // Both ends move in proportion to their distance from the pointer, so the time under it stays
  // put. With 0 to 100 and the pointer at 25, one notch forward gives 5 to 85, and 25 is still a
  // quarter of the way across.
  ZoomTime(centre - (centre - r.lower) * factor, centre + (r.upper - centre) * factor);
  event->accept();
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) FitTime();
}

void ChartView::keyPressEvent(QKeyEvent* event) {
  // Home together with a modifier, like every other key, goes on to the base class.
  if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
    FitTime();
    event->accept();
    return;
  }
  QCustomPlot::keyPressEvent(event);
}

}  // namespace velmax
