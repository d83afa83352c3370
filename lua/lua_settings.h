// SPDX-License-Identifier: GPL-3.0-or-later
// The [Lua] section of app.ini: what the Lua tab keeps from one run to the next, its defaults,
// and how it is read from and written into the file.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "core/register_map.h"
#include "lua/slot_markers.h"

namespace velmax {

class IniFile;

inline constexpr std::uint16_t kDefaultPrintPort = reg::kPrintPort;

// The default text of command slot n (1 … 16), also the default of its note.
QString DefaultLuaCommand(int n);
std::array<QString, kLuaSlots> DefaultLuaCommands();

struct LuaSettings {
  QString file_name;                                               // FileName1
  std::array<QString, kLuaSlots> commands = DefaultLuaCommands();  // LuaCmd1 … LuaCmd16
  std::array<QString, kLuaSlots> notes = DefaultLuaCommands();     // LuaNote1 … LuaNote16
  // LuaUser1, LuaUser2: the two editors' whole texts. The script files replace them at start.
  std::array<QString, 2> scripts;
  bool word_wrap = true;                         // Wordwrap
  std::uint16_t print_port = kDefaultPrintPort;  // PrintPort: the print listener's port
};

// The section from the file; a missing key gives its default, and so does a print port
// outside 1 … 65535.
LuaSettings ReadLuaSettings(const IniFile& ini);
// Writes the keys in the order the Windows program writes them. PrintPort is not one of its
// keys: it is written only when it is not the default or the file has it already.
void WriteLuaSettings(IniFile& ini, const LuaSettings& settings);

}  // namespace velmax
