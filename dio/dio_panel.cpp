// SPDX-License-Identifier: GPL-3.0-or-later
#include "dio/dio_panel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include "core/register_map.h"
#include "link/device_state.h"
#include "link/engine_commands.h"
#include "platform/translation.h"
#include "widgets/named.h"
#include "widgets/shape_indicator.h"

namespace velmax {

namespace {

// Builds the digital I/O panel and links its controls to the instrument in two separate
// directions. Ticking a box or pressing a button posts a write through EngineCommands and leaves
// the indicators untouched. Status words travel the other way: ShowStatus compares them with the
// bits last shown and recolours and renames the indicators when they differ. The widgets are kept
// in arrays indexed by line number, and the coil buttons find their line again from their object
// names.
const QColor kBitOn(255, 0, 0);
const QColor kBitOff(128, 128, 128);
// Used both to name the buttons and to parse the name on a click, so the two cannot drift apart.
const QString kButtonPrefix = "SpeedButtonY";

using Handler = void (DioPanel::*)();
// Entry n must be the handler of line n, because the constructor connects by index.
const Handler kCheckHandlers[DioPanel::kLines] = {
    &DioPanel::CheckBoxD0Click, &DioPanel::CheckBoxD1Click, &DioPanel::CheckBoxD2Click,
    &DioPanel::CheckBoxD3Click, &DioPanel::CheckBoxD4Click, &DioPanel::CheckBoxD5Click,
    &DioPanel::CheckBoxD6Click, &DioPanel::CheckBoxD7Click, &DioPanel::CheckBoxD8Click,
    &DioPanel::CheckBoxD9Click};

}  // namespace

// Qt parents own everything made here: the frame belongs to parent_widget and the controls to the
// frame, so the stored pointers are never deleted by hand.
DioPanel::DioPanel(EngineCommands& commands, QWidget* parent_widget)
    : QObject(parent_widget), commands_(commands) {
  panel_ = new QFrame(parent_widget);
  panel_->setObjectName("Panel4");
  panel_->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(panel_);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(2);
  // What each row below the line names is: the two status bits, the register the tick box
  // writes and the coil the button switches.
  const QString row_captions[4] = {T("输入状态"), T("输出设置"), T("线圈状态"), T("线圈切换")};
  const QString row_tips[4] = {T("状态寄存器 0x0008 的位 n（红：1，灰：0）"),
                               T("写保持寄存器 0x0140 + n（勾选：1）"),
                               T("状态寄存器 0x000A 的位 n（红：1，灰：0）"), T("切换线圈 n")};
  for (int row = 0; row < 4; ++row) {
    auto* caption = new QLabel(row_captions[row], panel_);
    caption->setObjectName(QStringLiteral("LabelDioRow%1").arg(row + 1));
    caption->setToolTip(row_tips[row]);
    // Grid row 0 is left for the line names and column 0 for these captions.
    grid->addWidget(caption, row + 1, 0, Qt::AlignRight | Qt::AlignVCenter);
  }
  for (int line = 0; line < kLines; ++line) {
    const int column = kLines - line;  // D9 at the left, D0 at the right, after the captions
    const QString n = QString::number(line);

    auto* caption = new QLabel("D" + n, panel_);
    caption->setAlignment(Qt::AlignCenter);
    shape_x_[line] = Named(new ShapeIndicator(panel_), "ShapeX" + n, T("D%1 输入 -").arg(line));
    check_d_[line] = Named(new QCheckBox(panel_), "CheckBoxD" + n, "D" + n + T(" 输出"));
    shape_y_[line] = Named(new ShapeIndicator(panel_), "ShapeY" + n, T("D%1 线圈状态 -").arg(line));
    button_y_[line] = Named(new QToolButton(panel_), kButtonPrefix + n, "D" + n + T(" 线圈"));
    button_y_[line]->setFixedSize(22, 18);

    grid->addWidget(caption, 0, column, Qt::AlignCenter);
    grid->addWidget(shape_x_[line], 1, column, Qt::AlignCenter);
    grid->addWidget(check_d_[line], 2, column, Qt::AlignCenter);
    grid->addWidget(shape_y_[line], 3, column, Qt::AlignCenter);
    grid->addWidget(button_y_[line], 4, column, Qt::AlignCenter);

    // toggled, not clicked: a tick set by code runs the handler too.
    connect(check_d_[line], &QCheckBox::toggled, this, kCheckHandlers[line]);
    QToolButton* button = button_y_[line];
    // The button is captured and passed on explicitly, so the handler does not depend on sender().
    // Naming this as context ends the connection when the panel object is destroyed.
    connect(button, &QToolButton::clicked, this, [this, button] { SpeedButtonY7Click(button); });
  }
}

// The colour for the eye, the bit in the name for a screen reader ("D0 输入 1"); "-" before
// the first reply.
void DioPanel::ShowStatus(const DeviceStatus& state) {
  // The words come with every capture, thousands a second against a fast instrument, and
  // seldom change: the names are built (and allocated) only when a bit shown changes.
  constexpr std::uint16_t kShownBits = (1u << kLines) - 1;
  // Ten lines give the mask 0x03FF. A change in the higher bits alone does not count as a change.
  const std::uint16_t inputs = state.DioWords[0] & kShownBits;
  const std::uint16_t coils = state.DioWords[2] & kShownBits;
  // shown_any_ is needed for the first reply: if its bits are all 0 they equal the initial fields,
  // and without the flag the names would keep their "-".
  if (shown_any_ && inputs == shown_inputs_ && coils == shown_coils_) return;
  shown_any_ = true;
  shown_inputs_ = inputs;
  shown_coils_ = coils;
  for (int line = 0; line < kLines; ++line) {
    const int input = (state.DioWords[0] >> line) & 1;
    const int coil = (state.DioWords[2] >> line) & 1;
    shape_x_[line]->SetBrushColor(input ? kBitOn : kBitOff);
    shape_y_[line]->SetBrushColor(coil ? kBitOn : kBitOff);
    const QString input_name = T("D%1 输入 %2").arg(line).arg(input);
    const QString coil_name = T("D%1 线圈状态 %2").arg(line).arg(coil);
    // One changed bit brings the whole loop round, so names that still hold are left as they are
    // and only real changes are set.
    if (shape_x_[line]->accessibleName() != input_name)
      shape_x_[line]->setAccessibleName(input_name);
    if (shape_y_[line]->accessibleName() != coil_name) shape_y_[line]->setAccessibleName(coil_name);
  }
}

void DioPanel::PostLineSetting(int line) {
  commands_.PostWrite06H(static_cast<std::uint16_t>(reg::kDioSetting0 + line),
                         check_d_[line]->isChecked() ? 1 : 0);
}

// These handlers take no argument, so the bool that toggled carries is dropped and PostLineSetting
// asks the box itself.
void DioPanel::CheckBoxD0Click() { PostLineSetting(0); }
void DioPanel::CheckBoxD1Click() { PostLineSetting(1); }
void DioPanel::CheckBoxD2Click() { PostLineSetting(2); }
void DioPanel::CheckBoxD3Click() { PostLineSetting(3); }
void DioPanel::CheckBoxD4Click() { PostLineSetting(4); }
void DioPanel::CheckBoxD5Click() { PostLineSetting(5); }
void DioPanel::CheckBoxD6Click() { PostLineSetting(6); }
void DioPanel::CheckBoxD7Click() { PostLineSetting(7); }
void DioPanel::CheckBoxD8Click() { PostLineSetting(8); }
void DioPanel::CheckBoxD9Click() { PostLineSetting(9); }

// Takes the digits after the prefix as the line: "SpeedButtonY3" gives 3. A null sender, another
// prefix, a non-number or a line outside 0 to 9 returns before any state changes or write is
// posted.
void DioPanel::SpeedButtonY7Click(QObject* sender) {
  if (sender == nullptr) return;
  const QString name = sender->objectName();
  if (!name.startsWith(kButtonPrefix)) return;
  bool ok = false;
  const int line = name.mid(kButtonPrefix.size()).toInt(&ok, 10);
  if (!ok || line < 0 || line >= kLines) return;
  // The new value comes from the bit kept here, not from the coil word in the status reply. It
  // starts at 0, so a button's first press posts 1 and its second posts 0.
  coil_state_[line] ^= 1;
  const std::uint8_t bit = coil_state_[line];
  // Writes a single coil starting at address line, so the one byte holds just that coil's value.
  commands_.PostWrite0FH(static_cast<std::uint16_t>(line), 1, &bit);
}

}  // namespace velmax
