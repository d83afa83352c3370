// SPDX-License-Identifier: GPL-3.0-or-later
#include "lua/lua_settings.h"

#include "platform/ini_file.h"
#include "platform/settings_file.h"

namespace velmax {

namespace {

constexpr char kSection[] = "Lua";
constexpr char kPrintPortKey[] = "PrintPort";

// Entry 0 belongs to slot 1. The table is shorter than the 16 slots, so the slots past its end
// default to empty text.
const char* const kDefaultCommands[] = {"test_gpio()",   "test_ledout()", "test_swd()",
                                        "test_analog()", "test_func5()",  "test_func6()",
                                        "test_func7()",  "test_func8()"};

QString CommandKey(int n) { return QString("LuaCmd%1").arg(n); }
QString NoteKey(int n) { return QString("LuaNote%1").arg(n); }
QString ScriptKey(int n) { return QString("LuaUser%1").arg(n); }

}  // namespace

// Slot numbers count from 1: 8 gives "test_func8()", while 0 and 9 fail the range test and give an
// empty string instead of reading outside the table.
QString DefaultLuaCommand(int n) {
  constexpr int kDefaults = static_cast<int>(std::size(kDefaultCommands));
  return n >= 1 && n <= kDefaults ? QString(kDefaultCommands[n - 1]) : QString();
}

std::array<QString, kLuaSlots> DefaultLuaCommands() {
  std::array<QString, kLuaSlots> commands;
  for (int n = 1; n <= kLuaSlots; ++n)
    commands[static_cast<std::size_t>(n - 1)] = DefaultLuaCommand(n);
  return commands;
}

// A fresh LuaSettings already holds the defaults, so each field's current value serves as the
// fallback for its missing key.
LuaSettings ReadLuaSettings(const IniFile& ini) {
  LuaSettings settings;
  settings.file_name = ini.ReadString(kSection, "FileName1", settings.file_name);
  for (int n = 1; n <= kLuaSlots; ++n) {
    QString& command = settings.commands[static_cast<std::size_t>(n - 1)];
    command = ini.ReadString(kSection, CommandKey(n), command);
  }
  for (int n = 1; n <= kLuaSlots; ++n) {
    QString& note = settings.notes[static_cast<std::size_t>(n - 1)];
    // The fallback is the slot's default command, not the command just read: with LuaCmd1 changed
    // and LuaNote1 missing, the note is still "test_gpio()".
    note = ini.ReadString(kSection, NoteKey(n), note);
  }
  for (int n = 1; n <= 2; ++n) {
    settings.scripts[static_cast<std::size_t>(n - 1)] =
        UnescapeMultiLine(ini.ReadString(kSection, ScriptKey(n), ""));
  }
  settings.word_wrap = ini.ReadInteger(kSection, "Wordwrap", settings.word_wrap ? 1 : 0) != 0;
  const int port = ini.ReadInteger(kSection, kPrintPortKey, kDefaultPrintPort);
  // The range is checked on the int, before narrowing; a bare cast would turn 65537 into port 1.
  settings.print_port =
      port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : kDefaultPrintPort;
  return settings;
}

void WriteLuaSettings(IniFile& ini, const LuaSettings& settings) {
  ini.WriteString(kSection, "FileName1", settings.file_name);
  for (int n = 1; n <= kLuaSlots; ++n) {
    ini.WriteString(kSection, CommandKey(n), settings.commands[static_cast<std::size_t>(n - 1)]);
  }
  // Kept apart from the command loop because the key order matters: one merged loop would
  // alternate LuaCmd and LuaNote keys.
  for (int n = 1; n <= kLuaSlots; ++n) {
    ini.WriteString(kSection, NoteKey(n), settings.notes[static_cast<std::size_t>(n - 1)]);
  }
  // The escaping must stay the counterpart of the UnescapeMultiLine call in ReadLuaSettings.
  for (int n = 1; n <= 2; ++n) {
    ini.WriteString(kSection, ScriptKey(n),
                    EscapeMultiLine(settings.scripts[static_cast<std::size_t>(n - 1)]));
  }
  ini.WriteInteger(kSection, "Wordwrap", settings.word_wrap ? 1 : 0);
  // A key already in the file is rewritten even with the default; otherwise going back from 7000
  // would leave 7000 to be read next time.
  if (WritesAddedKey(ini, kSection, kPrintPortKey, settings.print_port == kDefaultPrintPort)) {
    ini.WriteInteger(kSection, kPrintPortKey, settings.print_port);
  }
}

}  // namespace velmax
