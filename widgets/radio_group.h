// SPDX-License-Identifier: GPL-3.0-or-later
// A captioned group of exclusive radio buttons with an item index: -1 while none is chosen.
// Click is emitted whenever the chosen item changes, by the user or by SetItemIndex, and not
// when the already chosen item is clicked again; handlers rely on running for both.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace velmax {

class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  RadioGroup(const QString& caption, const QStringList& items, int columns,
             QWidget* parent = nullptr);

  int ItemIndex() const;
  // Chooses an item; indices outside the items clear the choice (no Click for that).
  void SetItemIndex(int index);
  int ItemCount() const;
  QString ItemText(int index) const;

 signals:
  void Click();

 private:
  QButtonGroup* buttons_ = nullptr;
};

}  // namespace velmax
