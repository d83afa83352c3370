// SPDX-License-Identifier: GPL-3.0-or-later
// Accessible names, so that screen readers and UI automation find every control: a control
// with a caption of its own is named by it; a box beside its label gets the label as its buddy
// and the label's text as its name. Controls whose label does not say what they are (the
// D-line boxes, the offset bars) are named where they are built.
#pragma once

#include <QString>

class QWidget;

namespace velmax {

// A label's text as a name: without mnemonic marks and without the colon at its end.
QString NameFromLabel(const QString& label_text);

// Walks the controls under `root`: a button or tick box with text and no name is named by its
// text; the label of a form row, or a label ending in a colon directly followed by a box (in
// its grid row, or next in its row or column), becomes that box's buddy and names it. Names
// already given stay. The text part of an editable combo box gets the box's name, and a combo
// box is read by its name with its item as the value (Qt alone reads the item as the name).
void NameControlsFromCaptions(QWidget* root);

}  // namespace velmax
