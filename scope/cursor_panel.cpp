// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/cursor_panel.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "platform/translation.h"
#include "scope/acquisition_panel.h"
#include "scope/chart_view.h"
#include "scope/cursor_button.h"
#include "scope/display_rules.h"
#include "widgets/named.h"
#include "widgets/value_label.h"

namespace velmax {

namespace {

// A time cursor spans these CH1 levels; a level cursor these times (microseconds).
constexpr double kTimeLineLevel = 100.0;
// Both constants reach to either side of zero: a time line runs from level -100 to 100, a level
// line from time -100000 to 100000.
constexpr double kLevelLineTime = 100000.0;

}  // namespace

// Builds the row of cursor buttons, the reading labels and four hidden line series on chart1, then
// connects the input. A cursor is armed by mouse or key, follows moves while armed, and is fixed
// by a left press or a second key activation, which stores its values in state_ and renews the
// differences. Signals from both charts reach the same handlers, which read pixels through
// chart1_'s axes.
CursorPanel::CursorPanel(ChartView& chart1, ChartView& chart2, const AcquisitionPanel& modes,
                         QWidget* parent)
    : QObject(parent), chart1_(chart1), modes_(modes) {
  panel_ = new QWidget(parent);
  panel_->setObjectName(QStringLiteral("ScopeCursorPanel"));
  // Two rows, so that the panel never makes the chart wider than the chart needs.
  auto* rows = new QVBoxLayout(panel_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  auto* second_row = new QHBoxLayout;
  second_row->setSpacing(6);
  rows->addLayout(row);
  rows->addLayout(second_row);

  row->addWidget(new QLabel(T("光标"), panel_));
  const char* names[4] = {"LabelT1", "LabelT2", "LabelY1", "LabelY2"};
  const char* captions[4] = {"T1", "T2", "Y1", "Y2"};
  // The loop index doubles as the Cursor value, so names, captions, colours, lines and flags must
  // all keep the order T1, T2, Y1, Y2.
  for (int c = 0; c < 4; ++c) {
    const QString caption = QString::fromLatin1(captions[c]);
    auto* button = Named(new CursorButton(caption, panel_), names[c], caption);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(
        T("单击后在图上点击放置；键盘：回车或空格选中，方向键移动"
          "（Shift 加大步长），回车确定"));
    button->setStyleSheet(QStringLiteral("padding: 1px 6px;"));
    const auto cursor = static_cast<Cursor>(c);
    // A mouse click takes its starting place from the pointer, whereas the keyboard route below
    // starts from the last fixed place or the middle of the plot.
    connect(button, &QPushButton::clicked, this, [this, cursor] { Arm(cursor); });
    connect(button, &CursorButton::Activated, this, [this, cursor] { KeyActivate(cursor); });
    connect(button, &CursorButton::Stepped, this,
            [this, cursor](int dx, int dy, bool large) { KeyStep(cursor, dx, dy, large); });
    buttons_[c] = button;
    row->addWidget(button);
  }
  auto value = [&](QHBoxLayout* in, const char* caption, const char* name, const char* start) {
    const QString text = T(caption);
    // Leaves a gap before each pair except one that opens its row, as the frequency does.
    if (in->count() > 0) in->addSpacing(8);
    auto* caption_label = new QLabel(text, panel_);
    in->addWidget(caption_label);
    auto* label = Named(new ValueLabel(text, QString::fromUtf8(start), panel_), name);
    caption_label->setBuddy(label);
    label->setMinimumWidth(70);
    in->addWidget(label);
    return label;
  };
  ch1_diff_ = value(row, "△CH1", "LabelCh1Diff", "0.00V");
  ch2_diff_ = value(row, "△CH2", "LabelCh2Diff", "0.00V");
  time_diff_ = value(row, "T2-T1", "LabelT2T1Diff", "0us");
  frequency_ = value(second_row, VX_TEXT("频率"), "LabelT2T1Freq", "0Hz");
  // The second row's CH1 and CH2 read the level under the pointer.
  second_row->addSpacing(8);
  second_row->addWidget(new QLabel(T("指针位置："), panel_));
  now1_ = value(second_row, "CH1", "LabelNow1", "0.000V");
  now2_ = value(second_row, "CH2", "LabelNow2", "10.000V");
  row->addStretch(1);
  second_row->addStretch(1);

  // The lines are drawn once placed, in a colour of their own, and never widen an automatic
  // axis: "高度自适应" follows the traces only.
  const char* line_names[4] = {"CursorT1", "CursorT2", "CursorY1", "CursorY2"};
  const QColor colours[4] = {QColor(255, 120, 0), QColor(255, 120, 0), QColor(230, 60, 230),
                             QColor(230, 60, 230)};
  for (int c = 0; c < 4; ++c) {
    lines_[c] = chart1_.AddSeries(QString::fromLatin1(line_names[c]), ChartAxis::Left, colours[c]);
    // Lines reach far beyond the traces, so a scaled one would stretch the automatic axes to its
    // full length.
    chart1_.SetSeriesScaled(lines_[c], false);
    chart1_.SetSeriesVisible(lines_[c], false);
    // The cursor's name on the plot: at the top of a time line, at the right of a level line.
    auto* name = new QCPItemText(&chart1_);
    // Cuts off the six letters of "Cursor": "CursorT1" becomes "T1".
    name->setText(QString::fromLatin1(line_names[c]).mid(6));
    name->setColor(colours[c]);
    name->setClipToAxisRect(true);
    if (c == kT1 || c == kT2) {
      // Only y becomes a fraction of the plot's height; x stays a time, so the name follows its
      // line while keeping to the top edge.
      name->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
      name->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
      // T2's name sits 14 pixels lower than T1's, so both can be read when the lines meet. Y2
      // below is set 24 pixels further left for the same reason.
      name->setPadding(QMargins(3, 14 * (c - kT1), 0, 0));
    } else {
      name->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
      name->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
      name->setPadding(QMargins(0, 0, 3 + 24 * (c - kY1), 1));
    }
    name->setVisible(false);
    names_[c] = name;
  }

  for (ChartView* chart : {&chart1, &chart2}) {
    connect(chart, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* event) { Chart1MouseMove(event->pos()); });
    connect(chart, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { Chart1MouseDown(event->button(), event->pos()); });
  }
}

QStringList CursorPanel::Readings() const {
  // Until a cursor has been fixed the labels show only their starting texts, so a picture's legend
  // gets no lines from them.
  if (std::none_of(placed_.begin(), placed_.end(), [](bool placed) { return placed; })) return {};
  QStringList lines;
  for (const ValueLabel* label : {ch1_diff_, ch2_diff_, time_diff_, frequency_}) {
    lines << label->Caption() + QStringLiteral(" ") + label->text();
  }
  return lines;
}

CursorPanel::Pointer CursorPanel::PointerAt(const QPoint& pixel) const {
  // One y pixel yields two levels, because CH1 is read on the left axis and CH2 on the right, each
  // with its own scale.
  return {chart1_.PixelToValue(ChartAxis::Bottom, pixel.x()),
          chart1_.PixelToValue(ChartAxis::Left, pixel.y()),
          chart1_.PixelToValue(ChartAxis::Right, pixel.y())};
}

void CursorPanel::PlaceLine(Cursor cursor, const Pointer& at) {
  double times[2];
  double levels[2];
  if (cursor == kT1 || cursor == kT2) {
    // Two points at one time make a vertical line. LoadSeries accepts this, as its times may be
    // equal but must not decrease.
    times[0] = times[1] = at.time;
    levels[0] = -kTimeLineLevel;
    levels[1] = kTimeLineLevel;
  } else {
    times[0] = -kLevelLineTime;
    times[1] = kLevelLineTime;
    // The line belongs to the left axis, so its height is the CH1 level; the CH2 level is only
    // recorded, in Fix.
    levels[0] = levels[1] = at.ch1;
  }
  chart1_.LoadSeries(lines_[cursor], times, levels, 2);
  if (cursor == kT1 || cursor == kT2) {
    // The 0.0 is the top of the axis rect, and the 1.0 in the other branch its right edge. The
    // remaining coordinate is a plot value that moves with the axes.
    names_[cursor]->position->setCoords(at.time, 0.0);
  } else {
    names_[cursor]->position->setCoords(1.0, at.ch1);
  }
}

// Right after a click the pointer is still on the button, so the line may start outside the plot;
// the next move over a chart brings it in.
void CursorPanel::Arm(Cursor cursor) { ArmAt(cursor, chart1_.mapFromGlobal(QCursor::pos())); }

void CursorPanel::ArmAt(Cursor cursor, const QPoint& pixel) {
  // Remembered for the mouse route too, so the arrow keys can carry on from wherever the cursor
  // was armed. Other armed cursors are left armed.
  key_pixel_[cursor] = pixel;
  PlaceLine(cursor, PointerAt(pixel));
  chart1_.SetSeriesVisible(lines_[cursor], true);
  names_[cursor]->setVisible(true);
  armed_[cursor] = true;
  buttons_[cursor]->setDown(true);  // shown (and read) pressed while armed
}

QRect CursorPanel::PlotArea() const { return chart1_.axisRect()->rect(); }

void CursorPanel::KeyActivate(Cursor cursor) {
  // The second activation fixes the cursor where the keys or the mouse last left it. As after a
  // mouse press, the readings are renewed before CursorsFixed goes out.
  if (armed_[cursor]) {
    Fix(cursor, PointerAt(key_pixel_[cursor]));
    ShowMeasurements();
    emit CursorsFixed();
    return;
  }
  // From where it was fixed last, else from the middle of the plot.
  QPoint start = PlotArea().center();
  if (placed_[cursor]) {
    if (cursor == kT1 || cursor == kT2) {
      const float time = cursor == kT1 ? state_.T1 : state_.T2;
      // Converted from the stored value through the present axis, so the start is right even after
      // a zoom or pan; y stays at the middle.
      start.setX(qRound(chart1_.xAxis->coordToPixel(time)));
    } else {
      const float level = cursor == kY1 ? state_.Y1Ch1 : state_.Y2Ch1;
      start.setY(qRound(chart1_.yAxis->coordToPixel(level)));
    }
  }
  const QRect area = PlotArea();
  // The last fixed value may now lie outside the visible span; the start is then pulled to the
  // nearest edge, where the line can be seen.
  start.setX(std::clamp(start.x(), area.left(), area.right()));
  start.setY(std::clamp(start.y(), area.top(), area.bottom()));
  ArmAt(cursor, start);
}

void CursorPanel::KeyStep(Cursor cursor, int dx, int dy, bool large) {
  if (!armed_[cursor]) return;
  // A time cursor moves across, a level cursor up and down: a hundredth of the plot a step,
  // a tenth with Shift.
  const bool time_cursor = cursor == kT1 || cursor == kT2;
  const QRect area = PlotArea();
  // A reference, so each step builds on the one before and KeyActivate fixes the final place.
  QPoint& at = key_pixel_[cursor];
  if (time_cursor && dx != 0) {
    // On a plot 640 pixels wide a step is 6 pixels, or 64 with Shift. The minimum of 1 keeps the
    // cursor moving when the division gives 0, below 100 pixels.
    const int step = std::max(1, area.width() / (large ? 10 : 100));
    at.setX(std::clamp(at.x() + dx * step, area.left(), area.right()));
  } else if (!time_cursor && dy != 0) {
    const int step = std::max(1, area.height() / (large ? 10 : 100));
    at.setY(std::clamp(at.y() + dy * step, area.top(), area.bottom()));
  } else {
    // Arrows that run along the cursor's own line change nothing.
    return;
  }
  PlaceLine(cursor, PointerAt(at));
  chart1_.Refresh();
}

void CursorPanel::Fix(Cursor cursor, const Pointer& at) {
  switch (cursor) {
    case kT1:
      state_.T1 = static_cast<float>(at.time);
      break;
    case kT2:
      state_.T2 = static_cast<float>(at.time);
      break;
    case kY1:
      state_.Y1Ch1 = static_cast<float>(at.ch1);
      // A level line crosses both scales, so the CH2 value at the same height is stored with it
      // for the second difference.
      state_.Y1Ch2 = static_cast<float>(at.ch2);
      break;
    case kY2:
      state_.Y2Ch1 = static_cast<float>(at.ch1);
      state_.Y2Ch2 = static_cast<float>(at.ch2);
      break;
  }
  // Stays set when the cursor is armed again, so the old value still serves as the keyboard's
  // starting place.
  placed_[cursor] = true;
  armed_[cursor] = false;
  buttons_[cursor]->setDown(false);
}

void CursorPanel::Chart1MouseMove(const QPoint& pixel) {
  const Pointer at = PointerAt(pixel);
  now1_->SetValue(scope::LevelText(at.ch1));
  now2_->SetValue(scope::LevelText(at.ch2));
  for (int c = 0; c < 4; ++c) {
    if (!armed_[c]) continue;
    // Keeps the keyboard's position level with the mouse, so arrow keys continue from the last
    // move.
    key_pixel_[c] = pixel;
    PlaceLine(static_cast<Cursor>(c), at);
  }
}

void CursorPanel::Chart1MouseDown(Qt::MouseButton button, const QPoint& pixel) {
  bool fixed = false;
  if (button == Qt::LeftButton) {
    const Pointer at = PointerAt(pixel);
    // One left press fixes every armed cursor at the same point.
    for (int c = 0; c < 4; ++c) {
      if (!armed_[c]) continue;
      Fix(static_cast<Cursor>(c), at);
      fixed = true;
    }
  }
  // Runs for any button, armed cursor or not, so a press also brings the readings in line with the
  // present measuring mode.
  ShowMeasurements();
  if (fixed) emit CursorsFixed();
}

void CursorPanel::ShowMeasurements() {
  const int mode = modes_.MeasuringMode();
  // In other modes both level differences keep the text they had; time and frequency below are
  // renewed regardless.
  if (mode == 0 || mode == scope::kHighSideCurrentMode) {
    const char* ch1_unit = mode == scope::kHighSideCurrentMode ? "mA" : "V";
    // Taken as Y1 minus Y2: 3.5 and 1.0 give 2.5, and exchanging the cursors turns the sign. CH1
    // alone changes its unit with the mode.
    ch1_diff_->SetValue(scope::LevelDiffText(state_.Y1Ch1 - state_.Y2Ch1, ch1_unit));
    ch2_diff_->SetValue(scope::LevelDiffText(state_.Y1Ch2 - state_.Y2Ch2, "V"));
  }
  time_diff_->SetValue(scope::TimeDiffText(state_.T1, state_.T2));
  frequency_->SetValue(scope::FrequencyText(state_.T1, state_.T2));
}

}  // namespace velmax
