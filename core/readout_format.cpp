// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/readout_format.h"

#include <algorithm>
#include <cstdio>

namespace velmax {

void FormatReadoutInto(int index, float value, char (&out)[kReadoutTextBytes]) {
  out[0] = '\0';
  if (index < 0 || index >= kReadoutCount) return;
  // The formats are the fixed ones of the table above, each with one %f; the table's views
  // are not zero-terminated by their type, so the format is copied first.
  const std::string_view format = kReadoutRows[static_cast<std::size_t>(index)].format;
  char terminated[16];
  const std::size_t length = std::min(format.size(), sizeof terminated - 1);
  format.copy(terminated, length);
  terminated[length] = '\0';
  std::snprintf(out, sizeof out, terminated, static_cast<double>(value));
}

void FormatRawReadoutInto(float value, char (&out)[kReadoutTextBytes]) {
  std::snprintf(out, sizeof out, "%8.1f", static_cast<double>(value));
}

std::string FormatReadout(int index, float value) {
  char text[kReadoutTextBytes];
  FormatReadoutInto(index, value, text);
  return text;
}

std::string FormatRawReadout(float value) {
  char text[kReadoutTextBytes];
  FormatRawReadoutInto(value, text);
  return text;
}

}  // namespace velmax
