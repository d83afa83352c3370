// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ini_file.h"

#include <QFile>
#include <QSaveFile>

#include "shell/codepage.h"
#include "shell/convert.h"

namespace velmax {

// Keeps an INI file in memory as a list of sections, each a list of lines in file order. Load
// decodes the bytes and hands the text to Parse, which fills sections_; reads and writes look
// their line up there, and Save joins the sections into text again and replaces the file in one
// step. Changes stay in memory until Save, and a Load or Parse before that discards them.
void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw FileWriteError(
        QString("无法写入文件 %1：%2").arg(path, file.errorString()).toStdString());
  }
  if (file.write(bytes) != bytes.size()) {
    // Read before cancelWriting, so that the message gives the error of the write that failed.
    const QString reason = file.errorString();
    file.cancelWriting();
    throw FileWriteError(QString("无法写入文件 %1：%2").arg(path, reason).toStdString());
  }
  // Until this succeeds the old file stays in place; the new bytes are not yet under its name.
  if (!file.commit()) {
    throw FileWriteError(
        QString("无法写入文件 %1：%2").arg(path, file.errorString()).toStdString());
  }
}

QString DecodeTextFile(const QByteArray& bytes) {
  if (IsValidUtf8(bytes)) {
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
  }
  return FromCodePage(bytes);
}

IniFile::IniFile(const QString& path) : path_(path) {}

void IniFile::Load() {
  sections_.clear();
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;
  Parse(DecodeTextFile(file.readAll()));
}

void IniFile::Parse(const QString& text) {
  sections_.clear();
  // Adding a section can move the others in memory, so current is taken anew after each push_back.
  Section* current = nullptr;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    QString line = text.mid(start, end - start);
    if (line.endsWith('\r')) line.chop(1);
    start = end + 1;

    const QString trimmed = line.trimmed();
    const qsizetype close = trimmed.indexOf(']');
    if (trimmed.startsWith('[') && close > 0) {
      sections_.push_back({trimmed.mid(1, close - 1).trimmed(), true, {}});
      current = &sections_.back();
      continue;
    }
    if (current == nullptr) {
      sections_.push_back({QString(), false, {}});  // lines before the first section
      current = &sections_.back();
    }
    const qsizetype equals = line.indexOf('=');
    const QString key = equals > 0 ? line.left(equals).trimmed() : QString();
    // The line "Rate = 5;x" gives the key "Rate" and the value " 5;x"; "=5" and ";a=1" are kept
    // whole, without a key.
    if (key.isEmpty() || trimmed.startsWith(';')) {
      current->lines.push_back({QString(), line, QString()});
    } else {
      current->lines.push_back({key, line.mid(equals + 1), line});
    }
  }
}

QString IniFile::Text() const {
  QString out;
  for (const Section& section : sections_) {
    if (section.header) out += '[' + section.name + "]\n";
    for (const Line& line : section.lines) {
      if (line.key.isEmpty()) {
        out += line.text;
      } else {
        // A parsed setting has at least its key and "=" in raw, so an empty raw means new or
        // changed.
        out += line.raw.isEmpty() ? line.key + '=' + line.text : line.raw;
      }
      out += '\n';
    }
  }
  return out;
}

void IniFile::Save() const { WriteFileAtomically(path_, Text().toUtf8()); }

const IniFile::Section* IniFile::FindSection(const QString& name) const {
  for (const Section& section : sections_) {
    // The header test keeps the lines before the first header out of a search for an empty name;
    // of two sections with the same name the first is used.
    if (section.header && section.name.compare(name, Qt::CaseInsensitive) == 0) return &section;
  }
  return nullptr;
}

const IniFile::Line* IniFile::FindLine(const QString& section, const QString& key) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return nullptr;
  for (const Line& line : found->lines) {
    if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) return &line;
  }
  return nullptr;
}

IniFile::Section* IniFile::FindSection(const QString& name) {
  // The cast to const selects the other overload; without it this would call itself without end.
  return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

IniFile::Line* IniFile::FindLine(const QString& section, const QString& key) {
  return const_cast<Line*>(static_cast<const IniFile*>(this)->FindLine(section, key));
}

bool IniFile::HasKey(const QString& section, const QString& key) const {
  return FindLine(section, key) != nullptr;
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& fallback) const {
  const Line* line = FindLine(section, key);
  return line ? line->text : fallback;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
  const Line* line = FindLine(section, key);
  if (line == nullptr) return fallback;
  try {
    return StrToInt(line->text);
  } catch (const ConversionError&) {
    return fallback;
  }
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  QString flat = value;
  // The pair goes first, so that "\r\n" becomes one blank and not two.
  flat.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
  if (Line* line = FindLine(section, key)) {
    // Over "Rate =5", writing 5 keeps the line as read, and writing 6 makes it "Rate=6".
    if (line->text != flat) line->raw.clear();
    line->text = flat;
    return;
  }
  Section* target = FindSection(section);
  if (target == nullptr) {
    sections_.push_back({section, true, {}});
    target = &sections_.back();
  }
  // A new key goes after the section's last setting, before trailing blank lines.
  auto position = target->lines.end();
  // With one setting and two blank lines after it, position goes from 3 back to 1; a comment line
  // stops it.
  while (position != target->lines.begin() && (position - 1)->key.isEmpty() &&
         (position - 1)->text.trimmed().isEmpty()) {
    --position;
  }
  target->lines.insert(position, {key, flat, QString()});
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

}  // namespace velmax
