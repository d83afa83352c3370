// SPDX-License-Identifier: GPL-3.0-or-later
// Item index of a combo box as the handlers read it: in an editable box, text typed by the
// user that matches no item gives -1.
#pragma once

class QComboBox;

namespace velmax {

int ComboItemIndex(const QComboBox* box);
// Selects item `index`; an index outside the items leaves nothing selected and no text.
void SetComboItemIndex(QComboBox* box, int index);

}  // namespace velmax
