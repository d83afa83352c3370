// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "shell/ini_file.h"

namespace velmax {

namespace {

// Proves the folder writable by creating a file in it: permission bits alone say nothing
// about read-only mounts, and root passes every permission check.
bool CanWriteIn(const QString& folder) {
  if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
  QTemporaryFile probe(folder + "/.velmax-write-probe-XXXXXX");
  return probe.open();
}

}  // namespace

bool IsInstalledLayout(const QString& executable_folder) {
  return QFileInfo::exists(executable_folder + "/../share/applications/" + kDesktopEntryName);
}

// An installed program keeps its settings per user, as the build folder's copy keeps them
// beside itself; a folder that cannot be written falls back the same way.
QString PreferredFolder(const SettingsFolders& folders) {
  if (!folders.preferred.isEmpty()) return folders.preferred;
  const QString executable_folder = QCoreApplication::applicationDirPath();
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
  QDir().mkpath(fallback);
  return fallback;
}

QString EscapeMultiLine(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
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
    if (c != '\\' || i + 1 == stored.size()) {
      out += c;
      continue;
    }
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

QByteArray ScriptFileBytes(const QString& editor_text) {
  if (editor_text.isEmpty()) return QByteArray();
  QByteArray bytes = editor_text.toUtf8();
  bytes += '\n';
  return bytes;
}

QString ScriptFileText(const QByteArray& bytes) {
  QString text = DecodeTextFile(bytes);
  text.replace("\r\n", "\n").replace('\r', '\n');
  if (text.endsWith('\n')) text.chop(1);
  return text;
}

}  // namespace velmax
