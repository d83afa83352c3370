// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration window's controls and layout, the log and the button row. The procedures
// behind the buttons are in calibration_procedures.cpp.
#include "calibration/calibration_window.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "calibration/calibration_tables.h"
#include "platform/tab_order.h"
#include "platform/translation.h"
#include "platform/window_geometry.h"
#include "widgets/named.h"

namespace velmax {
namespace {

using Handler = void (TFormCalib::*)();

// Entry k is wired to the set button of point k in BuildOutputTab, which indexes these tables
// without a bounds check. Each table needs at least as many entries as its block has points.
constexpr Handler kTvccSetHandlers[2] = {&TFormCalib::Button15Click, &TFormCalib::Button18Click};
constexpr Handler kDacVoltSetHandlers[4] = {&TFormCalib::Button19Click, &TFormCalib::Button21Click,
                                            &TFormCalib::Button23Click, &TFormCalib::Button25Click};
// The button numbers do not run on from the voltage table: the first current point is
// Button22Click and the second Button24Click. The position here decides which handler a button
// gets, so keep the order when editing.
constexpr Handler kDacCurrSetHandlers[4] = {&TFormCalib::Button22Click, &TFormCalib::Button24Click,
                                            &TFormCalib::Button26Click, &TFormCalib::Button27Click};

QLabel* AddLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setAccessibleName(text);
  return label;
}

}  // namespace

// The engine, dialogs and state are kept as references and must outlive the window. Qt::Tool makes
// it a window of its own even though it has a parent, which also deletes it.
TFormCalib::TFormCalib(EngineCommands& engine, Dialogs& dialogs, DeviceStatus& state,
                       QWidget* main_window)
    : QWidget(main_window, Qt::Tool), engine_(engine), dialogs_(dialogs), state_(state) {
  setObjectName("FormCalib");
  setWindowTitle(T("模拟量校准"));
  setAccessibleName(T("模拟量校准"));

  // The three Build functions also fill the arrays of edit boxes. Button38Click uses those
  // pointers without a null check, so the tabs have to be built here, before any button can be
  // clicked.
  page_control_ = Named(new QTabWidget(this), "PageControl1", T("模拟量校准"));
  page_control_->addTab(BuildInputTab(), T("输入模拟量"));
  page_control_->addTab(BuildOutputTab(), T("输出模拟量"));
  page_control_->addTab(BuildResetTab(), T("清空校准参数"));
  page_control_->setCurrentIndex(0);

  memo1_ = Named(new QPlainTextEdit(this), "Memo1", T("校准日志"));
  memo1_->setReadOnly(true);
  // Once the log holds this many lines, each appended line drops the oldest, so AddLine needs no
  // trimming of its own.
  memo1_->setMaximumBlockCount(kLogLines);
  // Wrapping would break the columns of a listing; a line that is too long scrolls sideways
  // instead.
  memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont log_font;
  // The families are tried in this order, and the style hint below counts only when none of them
  // is installed.
  log_font.setFamilies(
      {"宋体", "SimSun", "Noto Sans Mono CJK SC", "monospace"});  // untranslated: a font family
  log_font.setStyleHint(QFont::TypeWriter);
  memo1_->setFont(log_font);

  auto* right = new QWidget(this);
  auto* row = new QHBoxLayout;
  row->addWidget(
      AddButton(right, "ButtonClear", VX_TEXT("清屏"), "", &TFormCalib::ButtonClearClick));
  row->addWidget(
      AddButton(right, "Button12", VX_TEXT("读校准参数"), "", &TFormCalib::Button12Click));
  row->addWidget(
      AddButton(right, "Button38", VX_TEXT("填充到编辑框"), "", &TFormCalib::Button38Click));
  row->addWidget(AddButton(right, "Button17", VX_TEXT("打开校准"), "", &TFormCalib::Button17Click));
  row->addWidget(AddButton(right, "Button20", VX_TEXT("关闭校准"), "", &TFormCalib::Button20Click));
  row->addStretch();
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->addLayout(row);
  right_layout->addWidget(memo1_, 1);
  memo1_->setParent(right);

  // On a screen smaller than the window needs, its content scrolls instead of squeezing.
  auto* content = new QWidget;
  auto* layout = new QHBoxLayout(content);
  layout->addWidget(page_control_, 0);
  layout->addWidget(right, 1);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("ScrollCalib");
  // The scroll area is only a frame around the controls, so it must not be a stop for the Tab key.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the size of the window and scroll bars appear only below its minimum size.
  // Without this it would stay at its own size and the log would not grow.
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  resize(1440, 640);  // room for the 66 columns of the listing

  // This sets only the interval. The timer stays idle until it is started, and then calls
  // WatchCopyRead every 20 ms.
  copy_watch_.setInterval(20);
  connect(&copy_watch_, &QTimer::timeout, this, &TFormCalib::WatchCopyRead);
  hide();
}

QLineEdit* TFormCalib::AddEdit(QWidget* parent, const char* name, const char* text,
                               const QString& accessible_name) {
  auto* edit = Named(new QLineEdit(QString::fromUtf8(text), parent), name, accessible_name);
  // Room for a value such as "1000.000" whatever the font, never squeezed below it.
  const int value_width = edit->fontMetrics().horizontalAdvance(QStringLiteral("1000.000")) + 14;
  edit->setMinimumWidth(value_width);
  // The maximum may not fall below the minimum just set. A width of 70 gives a box between 70 and
  // 90 pixels; a wide font that needs 104 gives a box of exactly 104.
  edit->setMaximumWidth(std::max(90, value_width));
  return edit;
}

// The template is defined in this source file, so only code here can use it. The caption arrives
// untranslated and is translated inside; `on_click` may be a member function or a lambda, and the
// connection ends with the window because `this` is its context.
template <typename Slot>
QPushButton* TFormCalib::AddButton(QWidget* parent, const char* name, const char* caption,
                                   const QString& row_label, Slot on_click) {
  // Several buttons share a caption ("校准点1"); the row in the name tells them apart.
  auto* button = Named(new QPushButton(T(caption), parent), name,
                       row_label.isEmpty() ? QString() : row_label + " " + T(caption));
  if (!row_label.isEmpty()) button->setAccessibleDescription(row_label);
  connect(button, &QPushButton::clicked, this, on_click);
  return button;
}

QWidget* TFormCalib::BuildInputTab() {
  auto* tab = new QWidget;
  tab->setObjectName("TabSheetDC");
  auto* grid = new QGridLayout(tab);
  // Two points to a line: a quantity with four takes two lines, so that the window fits a
  // screen of 1280 in either language.
  constexpr int kPointsPerLine = 2;
  // The first point always opens a new line, because row_label is still null, and that step brings
  // the row to 0.
  int row = -1;
  const char* row_label = nullptr;
  int column = 1;
  int point_in_row = 0;
  // The count has to match both kInputPoints and the size of input_boxes_.
  for (int i = 0; i < 24; ++i) {
    const CalibInputPoint& p = kInputPoints[i];
    // The texts are compared, not the pointers, and only with the previous point, so the points of
    // one quantity must be neighbours in the table. With four of them, the first opens a labelled
    // line, the second joins it, the third starts an unlabelled line at column 1 and the fourth
    // joins that.
    if (row_label == nullptr || QString::fromUtf8(row_label) != QString::fromUtf8(p.row_label)) {
      row_label = p.row_label;
      ++row;
      grid->addWidget(AddLabel(tab, T(p.row_label)), row, 0);
      column = 1;
      point_in_row = 0;
    } else if (point_in_row % kPointsPerLine == 0) {
      ++row;
      column = 1;
    }
    ++point_in_row;
    const QString label = T(p.row_label);
    QLineEdit* box = AddEdit(tab, p.box, p.default_text, label + " " + T(p.caption));
    // Button38Click finds a box by its index in the table, so the box is stored under i and not
    // under its place in the grid.
    input_boxes_[static_cast<std::size_t>(i)] = box;
    grid->addWidget(box, row, column++);
    // The index is captured by value: each button keeps its own point after the loop has moved on.
    grid->addWidget(AddButton(tab, p.button, p.caption, label, [this, i] { WriteInputPoint(i); }),
                    row, column++);
    // After the second CH2 point the copy button takes a line of its own, under the first box and
    // button. The next quantity starts below it, because its label advances the row again.
    if (i == kRowCh2 + 1) {
      ++row;
      grid->addWidget(AddButton(tab, "Button10", VX_TEXT("复制到其他量程"),
                                T("CH1电压(V) CH2电压(V)"), &TFormCalib::Button10Click),
                      row, 1, 1, 2);
    }
  }
  // The empty row below and the empty column 5 to the right take the spare space, so the boxes
  // stay packed at the top left.
  grid->setRowStretch(row + 1, 1);
  grid->setColumnStretch(1 + 2 * kPointsPerLine, 1);
  return tab;
}

QWidget* TFormCalib::BuildOutputTab() {
  auto* tab = new QWidget;
  tab->setObjectName("TabSheet1");
  auto* layout = new QVBoxLayout(tab);
  // The x and y pointers lead into the member arrays, so the loop below stores each new box in the
  // window itself. A block may have no more points than its arrays hold: 2 for TVCC, 4 for the two
  // DAC blocks.
  struct Placement {
    const CalibOutputBlock& block;
    QLineEdit** x;
    QLineEdit** y;
    const Handler* set_handlers;
    Handler write_handler;
  } const placements[] = {
      {kTvccBlock, tvcc_x_.data(), tvcc_y_.data(), kTvccSetHandlers,
       &TFormCalib::ButtonWriteCalibTVCCClick},
      {kDacVoltBlock, dac_volt_x_.data(), dac_volt_y_.data(), kDacVoltSetHandlers,
       &TFormCalib::ButtonDACVoltClick},
      {kDacCurrBlock, dac_curr_x_.data(), dac_curr_y_.data(), kDacCurrSetHandlers,
       &TFormCalib::ButtonDACCurrClick},
  };
  for (const Placement& place : placements) {
    const CalibOutputBlock& b = place.block;
    const QString label = T(b.label);
    const QString unit = T(b.unit_label);
    auto* group = new QWidget(tab);
    auto* grid = new QGridLayout(group);
    // Row 0 is the heading, with the unit above the measured values in column 3. Point k then sits
    // in row k + 1, and the write button follows in row points + 1.
    grid->addWidget(AddLabel(group, label), 0, 0, 1, 3);
    grid->addWidget(AddLabel(group, unit), 0, 3);
    for (int k = 0; k < b.points; ++k) {
      const QString point = T("第%1点").arg(k + 1);
      grid->addWidget(AddLabel(group, point), k + 1, 0);
      place.x[k] =
          AddEdit(group, b.x_boxes[k], b.x_defaults[k], label + " " + point + T(" 设置值"));
      grid->addWidget(place.x[k], k + 1, 1);
      grid->addWidget(AddButton(group, b.set_buttons[k], b.setting_caption, label + " " + point,
                                place.set_handlers[k]),
                      k + 1, 2);
      place.y[k] = AddEdit(group, b.y_boxes[k], b.y_defaults[k], label + " " + point + " " + unit);
      grid->addWidget(place.y[k], k + 1, 3);
    }
    grid->addWidget(AddButton(group, b.write_button, VX_TEXT("写入"), label, place.write_handler),
                    b.points + 1, 3);
    grid->setColumnStretch(4, 1);
    layout->addWidget(group);
  }
  layout->addStretch();
  return tab;
}

QWidget* TFormCalib::BuildResetTab() {
  auto* tab = new QWidget;
  tab->setObjectName(T("清空校准参数"));
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(AddLabel(tab, T("按照理论计算值填充校准参数")));
  auto* button =
      AddButton(tab, "Button13", VX_TEXT("初始化校准参数"), "", &TFormCalib::Button13Click);
  layout->addWidget(button, 0, Qt::AlignLeft);
  QLabel* warning = AddLabel(tab, T("初始化话后需要重新进行模拟量校准，否则误差很大"));
  warning->setObjectName("LabelInitWarning");
  // Changing a copy of the label's own palette keeps its other colours as they were.
  QPalette red = warning->palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  warning->setPalette(red);
  layout->addWidget(warning);
  layout->addStretch();
  return tab;
}

void TFormCalib::ShowCalib() {
  if (!placed_ && parentWidget() != nullptr) {
    // Beside the main window where the screen has room, so it does not cover the chart.
    const QWidget* main = parentWidget()->window();
    // size() leaves out the title bar and borders, while the placement works with whole frames, so
    // the margins are added first.
    const QSize frame_size = size().grownBy(FrameMarginsOf(this));
    SetFrameGeometry(this, PlaceBeside(frame_size, main->frameGeometry(), AvailableAreaOf(main)));
    // Later calls leave the window where the user has moved it.
    placed_ = true;
  }
  show();
  // If the window is already open behind others, show() alone would not bring it to the front.
  raise();
  activateWindow();
}

void TFormCalib::AddLine(const QString& line) { memo1_->appendPlainText(line); }

void TFormCalib::ButtonClearClick() { memo1_->clear(); }

// Only the references of the inputs: their x are the raw readings taken live when a point is
// written. The outputs get codes and measured values, so that a calibration can be repeated.
void TFormCalib::Button38Click() {
  // Filling only overwrites the text in the boxes, including anything typed there; nothing is sent
  // to the device.
  const CalibParams& p = state_.Calib;
  auto fixed3 = [](float v) { return QString::asprintf("%0.3f", static_cast<double>(v)); };
  // `row` is the index of a quantity's first point in the input table, and its `count` points
  // follow it. The counts passed below add up to 24, the number of input boxes.
  auto put_y = [&](int row, const auto& points, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      input_boxes_[static_cast<std::size_t>(row) + k]->setText(fixed3(points[k].y));
    }
  };
  // CH1 and CH2 hold several sets of points, and only set 0 is shown.
  put_y(kRowCh1, p.CH1[0], 2);
  put_y(kRowCh2, p.CH2[0], 2);
  put_y(kRowLoadVolt, p.LoadVolt, 2);
  put_y(kRowLoadCurr1, p.LoadCurr1, 4);
  put_y(kRowLoadCurr2, p.LoadCurr2, 4);
  put_y(kRowTvccCurr, p.TVCCCurr, 4);
  put_y(kRowTvccVolt, p.TVCCVolt, 2);
  put_y(kRowNtc, p.NtcRes, 4);
  for (std::size_t k = 0; k < 2; ++k) {
    // The code is shown without decimals, rounded to the nearest whole number.
    tvcc_x_[k]->setText(QString::asprintf("%0.0f", static_cast<double>(p.TVCCSet[k].x)));
    tvcc_y_[k]->setText(fixed3(p.TVCCSet[k].y));
  }
  for (std::size_t k = 0; k < 4; ++k) {
    dac_volt_x_[k]->setText(QString::number(p.Dac10V[k].x));
    dac_volt_y_[k]->setText(QString::number(p.Dac10V[k].y));
    dac_curr_x_[k]->setText(QString::number(p.Dac20mA[k].x));
    dac_curr_y_[k]->setText(QString::number(p.Dac20mA[k].y));
  }
}

// Qt calls this with true for Tab and false for Shift+Tab. Its default chain depends on how
// widgets were created and reparented, and the log is created before the buttons that stand above
// it.
bool TFormCalib::focusNextPrevChild(bool next) { return MoveFocusInScreenOrder(this, next); }

}  // namespace velmax
