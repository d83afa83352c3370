// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/output_items.h"

namespace velmax {

QStringList WaveTypeItems() {
  return {QStringLiteral("0-无波形"), QStringLiteral("1-正弦波"), QStringLiteral("2-方波"),
          QStringLiteral("3-三角波")};
}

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

QStringList SqrCountItems() {
  QStringList items{QStringLiteral("无限（循环输出）")};
  items << StepItems(1, 10, 1) << StepItems(20, 90, 10);
  return items;
}

QStringList TvccItems() {
  return {"0",   "1.2", "1.5", "1.8", "2.5", "2.8", "3.0",
          "3.3", "3.6", "3.9", "4.2", "4.5", "4.8", "5.0"};
}

}  // namespace velmax
