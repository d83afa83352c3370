// SPDX-License-Identifier: GPL-3.0-or-later
// The slot markers of a Lua program file: for slot n (1 to 16) the first "--F%02d=" in the
// text, followed by the slot's note, a comma and its one-line command. Every download fills all
// 16 slots, so a slot without a marker becomes empty.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace velmax {

struct LuaSlotText {
  QString note;
  QString command;
};

constexpr int kLuaSlots = 16;
// Note, comma and command together take at most this many bytes after the marker; a longer
// line is cut there, never inside a character.
constexpr int kMarkerLineBytes = 128;

// The file's bytes are read as UTF-8 when they are valid UTF-8, else as GB18030. A marker
// line without a comma is all note. The command ends at the first CR, LF or the end of text.
std::array<LuaSlotText, kLuaSlots> ReadSlotMarkers(const QByteArray& program);

}  // namespace velmax
