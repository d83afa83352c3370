// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/readout_format.h"

#include <cstdio>

namespace velmax {

std::string FormatReadout(int index, float value) {
  if (index < 0 || index >= kReadoutCount) return std::string();
  char text[64];
  // The formats are the fixed ones of the table above, each with one %f.
  const std::string format(kReadoutRows[static_cast<std::size_t>(index)].format);
  std::snprintf(text, sizeof text, format.c_str(), static_cast<double>(value));
  return text;
}

std::string FormatRawReadout(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%8.1f", static_cast<double>(value));
  return text;
}

}  // namespace velmax
