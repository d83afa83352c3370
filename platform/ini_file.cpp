// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ini_file.h"

#include <QFile>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "platform/convert.h"
#include "platform/translation.h"

namespace velmax {

namespace {

// Parses INI bytes into sections of lines, where a line read keeps its raw bytes beside its split
// into prefix, value and suffix. Lookups scan these lists in file order; WriteString edits the
// parts of a line and marks it changed. Bytes then encodes changed lines anew and copies the raw
// bytes of the others, and Save hands the result to WriteFileAtomically. Edits stay in memory
// until Save is called, and a new load discards them.
bool IsBlank(QChar c) { return c == ' ' || c == '\t'; }

}  // namespace

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
  // The std::string argument selects the core overload, which returns the reason for a failure, or
  // an empty string on success.
  const std::string reason = velmax::WriteFileAtomically(
      QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), bytes.size()));
  if (!reason.empty()) {
    throw FileWriteError(
        T("无法写入文件 %1：%2").arg(path, QString::fromLocal8Bit(reason)).toStdString());
  }
}

IniFile::IniFile(const QString& path) : path_(path) {}

void IniFile::Load() {
  QFile file(path_);
  LoadBytes(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

void IniFile::LoadBytes(const QByteArray& bytes) {
  sections_.clear();
  TextLines text = DecodeTextLines(bytes);
  encoding_ = text.encoding;
  bom_ = text.bom;
  newline_ = text.newline;
  // Points into sections_, whose growth can move its elements, so it is set anew after every
  // push_back.
  Section* current = nullptr;
  for (TextLine& read : text.lines) {
    Line line;
    line.bytes = std::move(read.bytes);
    line.end = std::move(read.end);
    const QString& whole = read.text;
    const QString trimmed = whole.trimmed();
    const qsizetype close = trimmed.indexOf(']');
    // Text after the bracket does not matter: "[Main] ; x" names the section Main. A "[" without
    // "]" is treated like any other line.
    if (trimmed.startsWith('[') && close > 0) {
      line.prefix = whole;
      sections_.push_back({trimmed.mid(1, close - 1).trimmed(), true, std::move(line), {}});
      current = &sections_.back();
      continue;
    }
    // This nameless section has header false, so FindSection skips it: its lines are written back
    // but its keys cannot be read.
    if (current == nullptr) {
      sections_.push_back({QString(), false, Line(), {}});  // lines before the first section
      current = &sections_.back();
    }
    const qsizetype equals = whole.indexOf('=');
    QString key = equals > 0 ? whole.left(equals).trimmed() : QString();
    if (key.isEmpty() || trimmed.startsWith(';')) {
      line.prefix = whole;
    } else {
      // "Port = 80 " splits into prefix "Port = ", value "80" and suffix " ", so joining the three
      // gives the line back. If only blanks follow the "=", they all go to the prefix and the
      // value is empty.
      qsizetype first = equals + 1;
      while (first < whole.size() && IsBlank(whole[first])) ++first;
      qsizetype last = whole.size();
      while (last > first && IsBlank(whole[last - 1])) --last;
      line.key = std::move(key);
      line.prefix = whole.left(first);
      line.value = whole.mid(first, last - first);
      line.suffix = whole.mid(last);
    }
    current->lines.push_back(std::move(line));
  }
}

template <class Visit>
void IniFile::ForEachLine(Visit&& visit) const {
  for (const Section& section : sections_) {
    if (section.header) visit(section.header_line);
    for (const Line& line : section.lines) visit(line);
  }
}

QByteArray IniFile::Bytes() const {
  QByteArray out = bom_;
  bool open_line = false;  // the last line written has no line end yet
  ForEachLine([&](const Line& line) {
    // A last line read without a line end gets one only when another line follows, so that an
    // added key does not run into it.
    if (open_line) out += newline_;
    if (line.changed) {
      out += EncodeText(line.prefix + line.value + line.suffix, encoding_);
    } else {
      out += line.bytes;
    }
    out += line.end;
    open_line = line.end.isEmpty();
  });
  return out;
}

QString IniFile::Text() const {
  QString out;
  bool open_line = false;
  ForEachLine([&](const Line& line) {
    if (open_line) out += QString::fromLatin1(newline_);
    out += line.prefix + line.value + line.suffix + QString::fromLatin1(line.end);
    open_line = line.end.isEmpty();
  });
  return out;
}

void IniFile::Save() const { WriteFileAtomically(path_, Bytes()); }

const IniFile::Section* IniFile::FindSection(const QString& name) const {
  for (const Section& section : sections_) {
    // With duplicate sections the first one wins, and FindLine searches no further, so a key found
    // only in the second is not seen.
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
  return line ? line->value : fallback;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
  const Line* line = FindLine(section, key);
  if (line == nullptr) return fallback;
  try {
    // Throws for text such as "0x10" or an empty value, and for a number beyond int; all of these
    // give the fallback.
    return StrToInt(line->value);
  } catch (const ConversionError&) {
    return fallback;
  }
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  QString flat = value;
  // The pair goes first, so "a\r\nb" gets one blank, not two.
  flat.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
  if (Line* line = FindLine(section, key)) {
    if (line->value != flat) {
      line->value = flat;
      line->changed = true;
    }
    return;
  }
  Line added;
  added.key = key;
  added.prefix = key + '=';
  added.value = flat;
  added.end = newline_;
  // An added line has no raw bytes, so without this flag Bytes would write it as an empty line.
  added.changed = true;
  Section* target = FindSection(section);
  if (target == nullptr) {
    Line header;
    header.prefix = '[' + section + ']';
    header.end = newline_;
    header.changed = true;
    sections_.push_back({section, true, std::move(header), {}});
    target = &sections_.back();
  }
  // A new key goes after the section's last setting, before trailing blank lines.
  auto position = target->lines.end();
  // For a=1, a comment and two blank lines, the walk steps back twice and stops at the comment, so
  // the key lands after it.
  while (position != target->lines.begin() && (position - 1)->key.isEmpty() &&
         (position - 1)->prefix.trimmed().isEmpty()) {
    --position;
  }
  target->lines.insert(position, std::move(added));
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

}  // namespace velmax
