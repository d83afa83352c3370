// SPDX-License-Identifier: GPL-3.0-or-later
// A thin chart over QCustomPlot with the few things the scope needs: line series on the left or
// right level axis, bulk loading in one update, manual or automatic axis scaling, axis titles,
// horizontal zoom with a history and horizontal pan, and pixel to axis value conversion.
//
// Each series keeps all its points; the plot is handed a min/max envelope of at most two
// points per pixel column (BuildTraceEnvelope), rebuilt when the points, the time span or the
// plot's width change. Long captures so cost one pass over their samples, not a plot of
// every one.
//
// Mouse: left drag pans the time axis; right drag from left to right zooms into the dragged
// time span, right drag from right to left steps back through the zoom history; the wheel zooms
// the time axis about the pointer (also kept in the history); a double click, or Home on the
// focused chart, fits the time axis to the data (FitTime). The signals of QCustomPlot
// (mousePress, mouseMove, ...) stay available for cursor handlers.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "qcustomplot.h"

class QRubberBand;

namespace velmax {

// Math is a second right-hand axis, hidden until a series on it is shown (the math trace's
// own scale).
enum class ChartAxis { Bottom, Left, Right, Math };

class ChartView : public QCustomPlot {
  Q_OBJECT

 public:
  explicit ChartView(QWidget* parent = nullptr);

  // Series. The time axis is always the bottom one; the level axis is Left or Right.
  int AddSeries(const QString& title, ChartAxis level_axis, const QColor& colour,
                bool stepped = false);
  int SeriesCount() const;
  int SeriesIndex(const QString& title) const;  // -1 when no series has that title
  QString SeriesTitle(int series) const;
  QColor SeriesColour(int series) const;
  ChartAxis SeriesLevelAxis(int series) const;
  bool SeriesStepped(int series) const;
  void SetSeriesVisible(int series, bool visible);
  bool SeriesVisible(int series) const;
  // A series that is not scaled is left out of automatic axis scaling (cursor lines).
  void SetSeriesScaled(int series, bool scaled);

  // Replaces all points of a series with count pairs in one update: one repaint follows.
  // The times must not decrease (a capture's time axis never does).
  void LoadSeries(int series, const double* times, const double* levels, std::size_t count);
  // The same, with `fill` writing the count times and levels straight into the series' own
  // storage (no staging copy): fill(times, levels).
  template <typename Fill>
  void LoadSeriesWith(int series, std::size_t count, Fill fill) {
    SeriesData& d = Reserve(series, count);
    fill(d.times.data(), d.levels.data());
    Loaded(series, count);
  }
  void ClearSeries(int series);
  // Storage for `count` points, allocated now so that later loads up to it allocate nothing.
  void ReserveSeries(int series, std::size_t count) { Reserve(series, count); }
  int PointCount(int series) const;
  QPointF Point(int series, int index) const;  // (time, level)
  // Points the plot was last handed for the series (the envelope); for tests and benchmarks.
  int PlottedPointCount(int series) const;

  // Axes. Setting a range switches that axis to manual scaling; an automatic axis follows the
  // data of the visible series on it whenever they change.
  void SetAxisRange(ChartAxis axis, double minimum, double maximum);
  double AxisMinimum(ChartAxis axis) const;
  double AxisMaximum(ChartAxis axis) const;
  void SetAxisAutomatic(ChartAxis axis, bool automatic);
  bool AxisAutomatic(ChartAxis axis) const;
  void SetAxisTitle(ChartAxis axis, const QString& title);
  QString AxisTitle(ChartAxis axis) const;
  void SetAxisInverted(ChartAxis axis, bool inverted);
  bool AxisInverted(ChartAxis axis) const;
  void SetAxisShown(ChartAxis axis, bool shown);
  bool AxisShown(ChartAxis axis) const;
  // Labels every whole unit, printed without decimals.
  void SetAxisIntegerLabels(ChartAxis axis);

  // A line of text at the top of the plot that says what the traces are when they are not
  // a live capture (an example, a file); empty hides it.
  void SetNote(const QString& text);
  QString Note() const;

  // Something on the plot the left button drags (a marker): `grabs` says whether a press at a
  // pixel takes it, `moved` gets each pixel of the drag. A grabbed press neither pans nor
  // zooms; the press and move signals still go out for the cursors.
  struct DragHandle {
    std::function<bool(const QPoint&)> grabs;
    std::function<void(const QPoint&)> moved;
  };
  void AddDragHandle(DragHandle handle) { drag_handles_.push_back(std::move(handle)); }
  QCPAxis* Axis(ChartAxis axis) const { return AxisOf(axis); }

  // Widget pixel to axis value: the x pixel for the bottom axis, the y pixel for a level axis.
  double PixelToValue(ChartAxis axis, double pixel) const;
  QPointF PixelToTimeLevel(const QPoint& pixel, ChartAxis level_axis) const;

  // Horizontal zoom with history. ZoomTime keeps the current time span in the history first;
  // UndoZoom restores the span before the last zoom (and whether the axis then followed the
  // data) and returns false when there is none. A zoom or pan makes the time axis manual.
  void ZoomTime(double from, double to);
  bool UndoZoom();
  int ZoomDepth() const;
  // The time axis spans the data of the visible series from now on, until the next zoom or
  // pan; the span before goes into the zoom history.
  void FitTime();

 signals:
  // The user zoomed or panned the time axis (mouse, wheel or a call of ZoomTime).
  void TimeSpanChosen();

 public:
  // Repaint once, coalescing requests made during one pass of the event loop.
  void Refresh();

  // Pictures of the chart at `width` x `height` with a caption line above the plot (none when
  // empty) and a legend of the given series under their legend texts; the chart on screen
  // stays as it was. The PDF goes to the file `path`; false when it could not be written.
  struct LegendEntry {
    int series;
    QString text;
  };
  // `lines` follow the series in the legend (readings without a trace); the legend stands
  // beside the plot, never over the traces. `scale` multiplies the pixels of a PNG (a picture
  // of `width` x `height` logical pixels is `scale` times as large).
  QPixmap Picture(const QString& caption, const std::vector<LegendEntry>& legend, int width,
                  int height, const QStringList& lines = {}, double scale = 1.0);
  bool PicturePdf(const QString& path, const QString& caption,
                  const std::vector<LegendEntry>& legend, int width, int height,
                  const QStringList& lines = {});

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A step of the zoom history: the span and whether the axis followed the data.
  struct ZoomStep {
    QCPRange span;
    bool following = false;
  };
  struct AxisState {
    bool automatic = false;
  };
  // All points of one series, kept with their level range; storage grows to the longest
  // trace and is then reused.
  struct SeriesData {
    std::vector<double> times;
    std::vector<double> levels;
    std::size_t count = 0;
    double min_level = 0;
    double max_level = 0;
    bool scaled = true;
    bool fresh = true;  // points changed since the plot was handed its envelope
    double plotted_from = 0;
    double plotted_to = 0;
    int plotted_columns = 0;
  };

  // The caption and legend of a picture, put on and taken off again.
  void Decorate(const QString& caption, const std::vector<LegendEntry>& legend,
                const QStringList& lines);
  void Undecorate();

  QCPAxis* AxisOf(ChartAxis axis) const;
  AxisState& StateOf(ChartAxis axis);
  const AxisState& StateOf(ChartAxis axis) const;
  QCPGraph* GraphOf(int series) const;
  SeriesData& DataOf(int series);
  SeriesData& Reserve(int series, std::size_t count);
  void Loaded(int series, std::size_t count);
  const SeriesData& DataOf(int series) const;
  void FollowData();
  void PushZoomHistory();
  // Hands each graph its envelope for the present time span and width (after the layout of
  // every replot, before drawing).
  void PlotEnvelopes();

  AxisState bottom_state_;
  AxisState left_state_;
  AxisState right_state_;
  AxisState math_state_;
  QCPAxis* math_axis_ = nullptr;
  std::vector<SeriesData> series_data_;
  QVector<QCPGraphData> envelope_;  // reused for every series
  QVector<ZoomStep> zoom_history_;
  // Left-button pan in progress: the span at the press, to tell a pan from a click.
  bool pan_pressed_ = false;
  QCPRange pan_origin_;
  // Right-button zoom drag in progress.
  bool zoom_dragging_ = false;
  QPoint zoom_origin_;
  QRubberBand* zoom_band_ = nullptr;
  // While a picture is drawn: its caption element and the series' own names.
  QCPTextElement* caption_ = nullptr;
  QCPItemText* note_ = nullptr;
  std::vector<DragHandle> drag_handles_;
  int dragged_handle_ = -1;  // the handle the left button holds, -1 for none
  std::vector<std::pair<int, QString>> renamed_;
  std::vector<QCPTextElement*> legend_lines_;
  QCPLayoutGrid* legend_column_ = nullptr;  // beside the axis rect while a picture is drawn
};

}  // namespace velmax
