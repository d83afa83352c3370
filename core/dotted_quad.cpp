// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dotted_quad.h"

namespace velmax {

bool ParseDottedQuad(const std::string& text, DottedQuad* out) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;

  DottedQuad octets{};
  std::size_t at = begin;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= end || text[at] != '.') return false;
      ++at;
    }
    int value = 0;
    int digits = 0;
    while (at < end && text[at] >= '0' && text[at] <= '9') {
      if (++digits > 3) return false;
      value = value * 10 + (text[at] - '0');
      ++at;
    }
    if (digits == 0 || value > 255) return false;
    octets[i] = static_cast<std::uint8_t>(value);
  }
  if (at != end) return false;
  *out = octets;
  return true;
}

}  // namespace velmax
