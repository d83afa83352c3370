// SPDX-License-Identifier: GPL-3.0-or-later
#include "lua/slot_markers.h"

#include <algorithm>

#include "platform/codepage.h"

namespace velmax {
namespace {

// Length of the character that starts at `at`, in the file's encoding; 1 for a stray byte.
int CharLength(const QByteArray& bytes, int at, bool utf8) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  const int left = bytes.size() - at;
  if (lead < 0x80) return 1;
  if (utf8) {
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(length, left);
  }
  // GB18030: a lead byte 81-FE, then 40-FE (two bytes) or a digit, a lead byte and a digit.
  if (lead == 0x80 || lead == 0xFF || left < 2) return 1;
  const auto second = static_cast<unsigned char>(bytes[at + 1]);
  if (second >= 0x30 && second <= 0x39) return left >= 4 ? 4 : 1;
  return 2;
}

// The line after a marker: up to the first CR or LF, at most kMarkerLineBytes bytes, cut at
// the last whole character.
QByteArray MarkerLine(const QByteArray& text, int from, bool utf8) {
  int end = from;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
    const int length = CharLength(text, end, utf8);
    if (end + length - from > kMarkerLineBytes) break;
    end += length;
  }
  return text.mid(from, end - from);
}

}  // namespace

std::array<LuaSlotText, kLuaSlots> ReadSlotMarkers(const QByteArray& program) {
  const bool utf8 = IsValidUtf8(program);
  auto decode = [utf8](const QByteArray& bytes) {
    return utf8 ? QString::fromUtf8(bytes) : FromCodePage(bytes);
  };
  std::array<LuaSlotText, kLuaSlots> found;
  for (int n = 1; n <= kLuaSlots; ++n) {
    // ASCII bytes below 0x30 are never the second byte of a GB18030 or UTF-8 character, so
    // "--F" found in the raw bytes is a marker in either encoding.
    const QByteArray marker =
        QByteArray("--F") + QByteArray::number(n).rightJustified(2, '0') + '=';
    const int at = program.indexOf(marker);
    if (at < 0) continue;
    const QByteArray line = MarkerLine(program, at + marker.size(), utf8);
    const int comma = line.indexOf(',');
    LuaSlotText& slot = found[static_cast<std::size_t>(n - 1)];
    if (comma < 0) {
      slot.note = decode(line);
    } else {
      slot.note = decode(line.left(comma));
      slot.command = decode(line.mid(comma + 1));
    }
  }
  return found;
}

}  // namespace velmax
