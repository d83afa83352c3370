// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/combo_index.h"

#include <QComboBox>

namespace velmax {

// Maps a combo box to an item index by the text it shows, since typing can leave currentIndex on
// the earlier item.
void MakeEditableChoice(QComboBox* box) {
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
}

int ComboItemIndex(const QComboBox* box) {
  const int current = box->currentIndex();
  if (!box->isEditable()) return current;
  const QString text = box->currentText();
  // Among items with equal text the selected one wins; findText would return the first.
  if (current >= 0 && box->itemText(current) == text) return current;
  return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void SetComboItemIndex(QComboBox* box, int index) {
  box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
  // With the index already at -1, setCurrentIndex changes nothing and typed text would stay.
  if (box->currentIndex() < 0 && box->isEditable()) box->setEditText(QString());
}

}  // namespace velmax
