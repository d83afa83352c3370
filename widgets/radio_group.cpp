// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace velmax {

// Builds a captioned grid of radio buttons whose ids in the button group are the item indices, so
// the index methods look buttons up by id and the group's toggle signal is the one source of
// Click.
RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(2);
  // Rounded up, and filled column by column: 5 items in 2 columns give (5 + 1) / 2 = 3 per column,
  // so item 3 lands in row 0, column 1.
  const int per_column = columns > 0 ? (items.size() + columns - 1) / columns : items.size();
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    buttons_->addButton(button, i);
    grid->addWidget(button, per_column > 0 ? i % per_column : i,
                    per_column > 0 ? i / per_column : 0);
  }
  connect(buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    // A new choice toggles two buttons, the old one off and the new one on; counting only the
    // latter runs Click once.
    if (checked) emit Click();
  });
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = buttons_->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; let go of it for a moment to clear.
  if (QAbstractButton* checked = buttons_->checkedButton()) {
    buttons_->setExclusive(false);
    checked->setChecked(false);
    buttons_->setExclusive(true);
  }
}

int RadioGroup::ItemCount() const { return buttons_->buttons().size(); }

QString RadioGroup::ItemText(int index) const {
  QAbstractButton* button = buttons_->button(index);
  return button ? button->text() : QString();
}

}  // namespace velmax
