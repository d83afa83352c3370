// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record and the files that carry it from one run to the next: app.ini and the
// two script files, where they live, the lock that keeps a second Velmax from saving over the
// first one's settings, and the text forms the values are stored in.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <variant>

#include "core/language.h"
#include "platform/text_lines.h"

class QLockFile;

namespace velmax {

class IniFile;

inline const char kSettingsFileName[] = "app.ini";
inline const char kScript1FileName[] = "LuaUser1.lua";
inline const char kScript2FileName[] = "LuaUser2.lua";
// Held by the running Velmax; a lock whose process has ended is taken over.
inline const char kSettingsLockFileName[] = "app.ini.lock";

// The settings record kept between start and close. Each field's initialiser is its default.
struct INI_PARAM_T {
  int CommInterface = 2;
  QString IPAddr = "192.168.1.211";
  int UDPPort = 30010;
  int SerialPortNo = 1;
  QString SerialPortPath;  // a chosen port path; empty: the path follows SerialPortNo
  // Where the search and the network settings are broadcast; empty: the link's own
  // (255.255.255.255 in the program).
  QString BroadcastAddr;
  QString ManualUrl;  // the two help pages; empty: this project's own
  QString SourceUrl;
  // The main window at the last close: its frame's top left, its inner size, maximised or
  // not. A width of 0 means none was kept.
  int WindowLeft = 0;
  int WindowTop = 0;
  int WindowWidth = 0;
  int WindowHeight = 0;
  int WindowMaximized = 0;
  // "en" when English was chosen in the help menu, "zh" when Chinese was; empty: never chosen
  // (Chinese).
  QString Language;
};

// Where each field of the record is stored. A new setting is a field above and one line here:
// it is then read at start (its default when missing) and written at close.
struct IniParamKey {
  const char* section;
  const char* key;
  std::variant<int INI_PARAM_T::*, QString INI_PARAM_T::*> field;
  // A key that the files of the Windows program do not carry (see WritesAddedKey).
  bool only_when_set = false;
};
inline const IniParamKey kIniParamKeys[] = {
    {"Main", "CommInterface", &INI_PARAM_T::CommInterface},
    {"Main", "IPAddr", &INI_PARAM_T::IPAddr},
    {"Main", "UDPPort", &INI_PARAM_T::UDPPort},
    {"Main", "SerialPortNo", &INI_PARAM_T::SerialPortNo},
    {"Main", "SerialPortPath", &INI_PARAM_T::SerialPortPath, true},
    {"Main", "BroadcastAddr", &INI_PARAM_T::BroadcastAddr, true},
    {"Help", "ManualUrl", &INI_PARAM_T::ManualUrl, true},
    {"Help", "SourceUrl", &INI_PARAM_T::SourceUrl, true},
    {"Window", "Left", &INI_PARAM_T::WindowLeft, true},
    {"Window", "Top", &INI_PARAM_T::WindowTop, true},
    {"Window", "Width", &INI_PARAM_T::WindowWidth, true},
    {"Window", "Height", &INI_PARAM_T::WindowHeight, true},
    {"Window", "Maximized", &INI_PARAM_T::WindowMaximized, true},
    {"Main", "Language", &INI_PARAM_T::Language, true},
};

// Every key of the table from the file; a missing key or an integer that is not one gives the
// field's default.
INI_PARAM_T ReadIniParam(const IniFile& ini);
void WriteIniParam(IniFile& ini, const INI_PARAM_T& param);

// Whether to write a key that the files of the Windows program do not carry: only when its
// value is not the default or the file has it already, so that such files do not grow it.
bool WritesAddedKey(const IniFile& ini, const QString& section, const QString& key,
                    bool is_default);

// The settings folder: beside the executable by default; where that cannot be written, the
// user's configuration folder. Both are settings so that tests use their own folders.
struct SettingsFolders {
  QString preferred;  // empty: the executable's folder (the fallback once installed)
  QString fallback;   // empty: QStandardPaths::AppConfigLocation
};

// The language [Main] Language of the app.ini the folders lead to names; Chinese when none.
// Read before any window is built, since every caption is made in it.
Language StoredLanguage(const SettingsFolders& folders);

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

// A script file: one editor line a file line, each ended by the file's line end. Decoded line
// by line like app.ini; saving writes the lines the editor still has as they were read, and
// new lines in the file's encoding (UTF-8 for a new file).
class ScriptFile {
 public:
  ScriptFile() = default;
  explicit ScriptFile(const QByteArray& bytes);

  QString Text() const;
  QByteArray Bytes(const QString& editor_text) const;

 private:
  TextLines lines_;
  QByteArray bytes_;
  QString text_;
};

// The settings files of one run: the folder they are in, the lock on it and what the script
// files held when they were read. A second Velmax beside the same app.ini reads the settings
// but saves none of them.
class SettingsFiles {
 public:
  SettingsFiles();
  ~SettingsFiles();

  // Chooses the folder and takes its lock. Returns the text that tells the user another
  // Velmax holds it, empty when this run owns the settings.
  QString Open(const SettingsFolders& folders);
  const QString& Folder() const { return folder_; }
  bool OwnsSettings() const { return owner_; }

  IniFile LoadIni() const;
  // The text of script file 1 or 2; nothing when the file does not exist.
  std::optional<QString> LoadScript(int n);
  // Writes app.ini and the two script files, each on its own: one that fails neither stops
  // the others nor damages the old file. Returns the problems; nothing is written, and no
  // problem returned, when another Velmax owns the settings.
  QStringList Save(const IniFile& ini, const QString& script1, const QString& script2);

 private:
  QString ReadPath(const QString& name) const;
  QString SaveFile(const QString& name, const QByteArray& bytes);

  SettingsFolders folders_;
  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  bool owner_ = true;
  std::array<ScriptFile, 2> scripts_;
};

}  // namespace velmax
