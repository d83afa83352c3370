// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <deque>
#include <type_traits>

#include "platform/ini_file.h"
#include "platform/translation.h"

namespace velmax {

namespace {

// Proves the folder writable by creating a file in it: permission bits alone say nothing
// about read-only mounts, and root passes every permission check.
bool CanWriteIn(const QString& folder) {
  // mkpath makes the folder and its missing parents, so asking whether a folder is writable can
  // create it. An empty name is refused first, since the probe's path would otherwise start at the
  // file system's root.
  if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
  QTemporaryFile probe(folder + "/.velmax-write-probe-XXXXXX");
  // The probe file is removed again when it goes out of scope.
  return probe.open();
}

}  // namespace

// The record starts with its initialisers, and each field's own value is passed as the fallback of
// its read. A file without UDPPort therefore gives 30010. The lambda is compiled once for int
// fields and once for QString fields, and the variant in the table picks which one runs.
INI_PARAM_T ReadIniParam(const IniFile& ini) {
  INI_PARAM_T param;
  for (const IniParamKey& entry : kIniParamKeys) {
    std::visit(
        [&](auto field) {
          auto& value = param.*field;
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int>) {
            value = ini.ReadInteger(entry.section, entry.key, value);
          } else {
            value = ini.ReadString(entry.section, entry.key, value);
          }
        },
        entry.field);
  }
  return param;
}

void WriteIniParam(IniFile& ini, const INI_PARAM_T& param) {
  // A fresh record supplies the defaults to compare with, so they are stated only in the struct.
  const INI_PARAM_T defaults;
  for (const IniParamKey& entry : kIniParamKeys) {
    std::visit(
        [&](auto field) {
          const auto& value = param.*field;
          if (entry.only_when_set &&
              !WritesAddedKey(ini, entry.section, entry.key, value == defaults.*field)) {
            return;
          }
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int>) {
            ini.WriteInteger(entry.section, entry.key, value);
          } else {
            ini.WriteString(entry.section, entry.key, value);
          }
        },
        entry.field);
  }
}

// The test for an existing key lets a value return to its default. With Left=40 in the file and
// WindowLeft now 0, the key must still be written, or the next start would read 40 again. With no
// Left in the file, 0 is left out.
bool WritesAddedKey(const IniFile& ini, const QString& section, const QString& key,
                    bool is_default) {
  return !is_default || ini.HasKey(section, key);
}

bool IsInstalledLayout(const QString& executable_folder) {
  // For an executable in /opt/velmax/bin this looks for
  // /opt/velmax/share/applications/velmax.desktop.
  return QFileInfo::exists(executable_folder + "/../share/applications/" + kDesktopEntryName);
}

// An installed program keeps its settings per user, as the build folder's copy keeps them
// beside itself; a folder that cannot be written falls back the same way.
QString PreferredFolder(const SettingsFolders& folders) {
  if (!folders.preferred.isEmpty()) return folders.preferred;
  const QString executable_folder = QCoreApplication::applicationDirPath();
  // In an install the preferred folder and the fallback are the same folder, unless
  // folders.preferred names another.
  return IsInstalledLayout(executable_folder) ? FallbackFolder(folders) : executable_folder;
}

QString FallbackFolder(const SettingsFolders& folders) {
  return folders.fallback.isEmpty()
             ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
             : folders.fallback;
}

QString ChooseSettingsFolder(const SettingsFolders& folders) {
  const QString preferred = PreferredFolder(folders);
  if (CanWriteIn(preferred)) return preferred;
  const QString fallback = FallbackFolder(folders);
  // The fallback is returned without a write probe. If it cannot be made or written, that shows
  // when Save returns its problems.
  QDir().mkpath(fallback);
  return fallback;
}

QString EscapeMultiLine(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    // The backslash has to be doubled too. Otherwise a typed backslash followed by n would come
    // back from UnescapeMultiLine as a line feed.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

QString UnescapeMultiLine(const QString& stored) {
  QString out;
  out.reserve(stored.size());
  for (qsizetype i = 0; i < stored.size(); ++i) {
    const QChar c = stored.at(i);
    // A lone backslash at the very end has no partner to read, so it is kept as it is.
    if (c != '\\' || i + 1 == stored.size()) {
      out += c;
      continue;
    }
    // Taking the partner here moves i past the pair. In two backslashes followed by n, the pair
    // gives one backslash and the n is then read as a plain letter.
    const QChar next = stored.at(++i);
    if (next == 'n') {
      out += '\n';
    } else if (next == 'r') {
      out += '\r';
    } else if (next == '\\') {
      out += '\\';
    } else {
      out += c;  // not one of ours: kept as it stands
      out += next;
    }
  }
  return out;
}

ScriptFile::ScriptFile(const QByteArray& bytes) : lines_(DecodeTextLines(bytes)), bytes_(bytes) {
  QStringList texts;
  // The text is joined with plain line feeds whatever line ends the file has, so Bytes can compare
  // it directly with the editor's text.
  for (const TextLine& line : lines_.lines) texts << line.text;
  text_ = texts.join('\n');
}

QString ScriptFile::Text() const { return text_; }

QByteArray ScriptFile::Bytes(const QString& editor_text) const {
  // Untouched text returns the very bytes read, including mixed line ends and a last line without
  // one.
  if (editor_text == text_ && !bytes_.isEmpty()) return bytes_;
  // Splitting an empty text gives one empty line, which would be written as a lone line end.
  if (editor_text.isEmpty()) return QByteArray();
  // The lines read, by their text: a line the editor still has goes back as it was read.
  QHash<QString, std::deque<const TextLine*>> unchanged;
  // Equal lines queue up in file order, so each copy is given back once with its own bytes and
  // line end. The pointers refer to lines_, which does not change during this call.
  for (const TextLine& line : lines_.lines) unchanged[line.text].push_back(&line);
  QByteArray out = lines_.bom;
  for (const QString& text : editor_text.split('\n')) {
    auto found = unchanged.find(text);
    if (found != unchanged.end() && !found->empty()) {
      const TextLine* line = found->front();
      found->pop_front();
      out += line->bytes;
      // A last line read without a line end may now stand in the middle, where it needs one to
      // stay apart from the next line.
      out += line->end.isEmpty() ? lines_.newline : line->end;
    } else {
      out += EncodeText(text, lines_.encoding);
      out += lines_.newline;
    }
  }
  return out;
}

SettingsFiles::SettingsFiles() = default;

// Defined here, where QLockFile is a complete type, because the header only declares it and
// unique_ptr needs its destructor. Destroying lock_ also releases the lock.
SettingsFiles::~SettingsFiles() = default;

QString SettingsFiles::Open(const SettingsFolders& folders) {
  // Kept because ReadPath and SaveFile work out the other folder from it later.
  folders_ = folders;
  folder_ = ChooseSettingsFolder(folders_);
  const QString lock_path = folder_ + '/' + kSettingsLockFileName;
  lock_ = std::make_unique<QLockFile>(lock_path);
  // Only a lock whose process has ended is stale, however long the holder has been running.
  lock_->setStaleLockTime(0);
  owner_ = true;
  // A timeout of 0 tries once, so start-up does not wait for another Velmax to close.
  if (lock_->tryLock(0)) return QString();
  if (lock_->error() != QLockFile::LockFailedError) {
    // No lock can be made here (a read-only lock folder): this run saves as before.
    return QString();
  }
  owner_ = false;
  qint64 pid = 0;
  QString host;
  QString application;
  lock_->getLockInfo(&pid, &host, &application);
  return T("另一个Velmax（进程 %1）已在使用此处的设置：%2\n"
           "本窗口关闭时不保存设置，以免覆盖它的设置。\n"
           "若确实没有其他Velmax在运行，请删除 %3 后重新启动。")
      .arg(pid)
      .arg(QDir::toNativeSeparators(folder_ + '/' + kSettingsFileName),
           QDir::toNativeSeparators(lock_path));
}

QString SettingsFiles::ReadPath(const QString& name) const {
  // The settings folder, or, when the program had to move to the user's configuration folder
  // and nothing is there yet, the file beside the executable.
  const QString path = folder_ + '/' + name;
  if (QFile::exists(path)) return path;
  const QString preferred = PreferredFolder(folders_) + '/' + name;
  // With the file in neither place, the path in the settings folder is returned, and opening it
  // then fails as for any missing file.
  return QFile::exists(preferred) ? preferred : path;
}

// Looks in the same two places as ReadPath but takes no lock, so it can run before
// SettingsFiles::Open. Choosing the folder may already create it.
Language StoredLanguage(const SettingsFolders& folders) {
  QString path = ChooseSettingsFolder(folders) + '/' + kSettingsFileName;
  if (!QFile::exists(path)) path = PreferredFolder(folders) + '/' + kSettingsFileName;
  IniFile ini(path);
  ini.Load();
  const QString stored = ini.ReadString("Main", "Language", QString()).trimmed();
  return ParseLanguage(stored.toStdString()).value_or(Language::kChinese);
}

IniFile SettingsFiles::LoadIni() const {
  IniFile ini(ReadPath(kSettingsFileName));
  ini.Load();
  return ini;
}

std::optional<QString> SettingsFiles::LoadScript(int n) {
  QFile file(ReadPath(n == 1 ? kScript1FileName : kScript2FileName));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // The file as read is kept in slot n - 1, because Save needs it to give unchanged lines back
  // byte for byte. When the file cannot be opened, the slot stays as it was.
  scripts_.at(n - 1) = ScriptFile(file.readAll());
  return scripts_.at(n - 1).Text();
}

QStringList SettingsFiles::Save(const IniFile& ini, const QString& script1,
                                const QString& script2) {
  QStringList problems;
  if (!owner_) return problems;
  // All three contents are built before the first file is written.
  const std::pair<const char*, QByteArray> files[] = {
      {kSettingsFileName, ini.Bytes()},
      {kScript1FileName, scripts_[0].Bytes(script1)},
      {kScript2FileName, scripts_[1].Bytes(script2)},
  };
  for (const auto& [name, bytes] : files) {
    const QString problem = SaveFile(name, bytes);
    if (!problem.isEmpty()) problems << problem;
  }
  return problems;
}

QString SettingsFiles::SaveFile(const QString& name, const QByteArray& bytes) {
  try {
    WriteFileAtomically(folder_ + '/' + name, bytes);
    return QString();
  } catch (const FileWriteError& error) {
    QString problem = T("设置未能保存。") + QString::fromUtf8(error.what());
    const QString fallback = FallbackFolder(folders_);
    // When the settings already live in the fallback folder, a second try would only repeat the
    // failed write.
    if (QDir(fallback).absolutePath() == QDir(folder_).absolutePath()) return problem;
    try {
      QDir().mkpath(fallback);
      WriteFileAtomically(fallback + '/' + name, bytes);
      // The first problem is returned even though the second write succeeded, so the user learns
      // that the file now lies elsewhere.
      return problem + T("\n已改存到：") + fallback + '/' + name;
    } catch (const FileWriteError& second) {
      return problem + "\n" + QString::fromUtf8(second.what());
    }
  }
}

}  // namespace velmax
