// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/output_items.h"

#include "core/output_words.h"
#include "platform/translation.h"
#include "widgets/item_texts.h"

namespace velmax {

// Builds the text lists for the output boxes, two from shared item tables and the rest counted out
// in loops as plain decimal numbers that can be read back as integers.
QStringList WaveTypeItems() { return Items(kWaveTypeItems); }

// `last` is included only when a step lands on it: 20, 90, 10 gives eight items. `step` must be
// positive.
QStringList StepItems(int first, int last, int step) {
  QStringList items;
  for (int v = first; v <= last; v += step) items << QString::number(v);
  return items;
}

// From 0: add 100 while below 1000, 1000 while below 10000, 10000 while below 100000, and
// stop after 100000.
QStringList FrequencyItems() {
  QStringList items;
  int f = 0;
  for (;;) {
    items << QString::number(f);
    if (f < 1000) {
      f += 100;
    } else if (f < 10000) {
      f += 1000;
    } else if (f < 100000) {
      f += 10000;
    } else {
      break;
    }
  }
  return items;
}

// Index and count agree up to 10, then part: index 11 is 20, index 18 is 90.
QStringList SqrCountItems() {
  QStringList items{T("无限（循环输出）")};
  items << StepItems(1, 10, 1) << StepItems(20, 90, 10);
  return items;
}

QStringList TvccItems() { return Items(kTvccItems); }

}  // namespace velmax
