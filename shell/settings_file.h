// SPDX-License-Identifier: GPL-3.0-or-later
// Where app.ini and the two script files live, and the text forms they are stored in.
#pragma once

#include <QString>
#include <QStringList>

namespace velmax {

inline const char kSettingsFileName[] = "app.ini";
inline const char kScript1FileName[] = "LuaUser1.lua";
inline const char kScript2FileName[] = "LuaUser2.lua";

// The settings folder: beside the executable by default; where that cannot be written, the
// user's configuration folder. Both are settings so that tests use their own folders.
struct SettingsFolders {
  QString preferred;  // empty: the executable's folder (the fallback once installed)
  QString fallback;   // empty: QStandardPaths::AppConfigLocation
};

// The desktop entry an install puts into <prefix>/share/applications.
inline const char kDesktopEntryName[] = "velmax.desktop";

// True when the executable lies in <prefix>/bin of an install (its desktop entry is there):
// the settings then live in the user's configuration folder, never beside the executable.
bool IsInstalledLayout(const QString& executable_folder);

// The preferred folder when it exists (or can be made) and is writable, else the fallback.
QString ChooseSettingsFolder(const SettingsFolders& folders);
QString PreferredFolder(const SettingsFolders& folders);
QString FallbackFolder(const SettingsFolders& folders);

// "LuaUser1"/"LuaUser2" hold a whole editor text on one line: backslash, CR and LF become
// \\, \r and \n; every other character stays as it is.
QString EscapeMultiLine(const QString& text);
QString UnescapeMultiLine(const QString& stored);

// A script file: one editor line a file line, each ended by LF, UTF-8. Reading takes LF,
// CR LF or a lone CR as a line end, and GB18030 when the file is not valid UTF-8.
QByteArray ScriptFileBytes(const QString& editor_text);
QString ScriptFileText(const QByteArray& bytes);

}  // namespace velmax
