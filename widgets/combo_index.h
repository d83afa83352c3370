// SPDX-License-Identifier: GPL-3.0-or-later
// Item index of a combo box as the handlers read it: in an editable box, text typed by the
// user that matches no item gives -1.
#pragma once

class QComboBox;

namespace velmax {

// Makes `box` an editable choice among its items: the user may type any text, which is read
// as index -1 when it matches no item and is never added to the items (Qt's editable box
// would add it on Enter).
void MakeEditableChoice(QComboBox* box);

int ComboItemIndex(const QComboBox* box);
// Selects item `index`; an index outside the items leaves nothing selected and no text.
void SetComboItemIndex(QComboBox* box, int index);

}  // namespace velmax
