// SPDX-License-Identifier: GPL-3.0-or-later
// A small INI reader/writer for app.ini. It keeps every line it does not change (unknown
// sections and keys, comments) byte for byte, and takes values verbatim: everything after the
// first "=" up to the line end, without the spaces and tabs around it (commas, semicolons,
// quotes and further "=" survive), as the Windows INI reader has it. The encoding is decided
// line by line and for the file as a whole (text_lines.h): what is written into a file of the
// Windows program is GB18030, into any other file UTF-8. Section and key names compare without
// regard to case.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

#include "platform/text_lines.h"

namespace velmax {

// A file that could not be written; the text names the file and the reason.
class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the bytes to a temporary file beside `path` and renames it over `path`, so a save
// that fails or is cut off half way leaves the old file whole. Throws FileWriteError.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(const QString& path);

  // Reads the file; a missing or unreadable file leaves the contents empty (all defaults).
  void Load();
  void LoadBytes(const QByteArray& bytes);
  void Parse(const QString& text) { LoadBytes(text.toUtf8()); }
  QByteArray Bytes() const;
  QString Text() const;  // the contents as they would be written, decoded
  TextEncoding Encoding() const { return encoding_; }
  // Writes the contents back to the path given at construction. Throws FileWriteError.
  void Save() const;

  bool HasKey(const QString& section, const QString& key) const;
  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  // The default also when the text is not a decimal integer.
  int ReadInteger(const QString& section, const QString& key, int fallback) const;
  // A line break cannot live in a value; it is written as a blank. Writing the value a key
  // already has leaves its line as it stood.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);

  const QString& Path() const { return path_; }

 private:
  struct Line {
    QString key;       // empty for a line that is not a setting (comment, blank, stray text)
    QString value;     // a setting's value
    QString prefix;    // a setting's text before its value ("IPAddr = "); a whole other line
    QString suffix;    // blanks after the value
    QByteArray bytes;  // as read, written back as long as nothing changed
    QByteArray end;    // the line end as read
    bool changed = false;
  };
  struct Section {
    QString name;
    bool header = true;  // false for the lines before the first section header
    Line header_line;
    std::vector<Line> lines;
  };

  const Section* FindSection(const QString& name) const;
  const Line* FindLine(const QString& section, const QString& key) const;
  Section* FindSection(const QString& name);
  Line* FindLine(const QString& section, const QString& key);
  // Visits every line in file order.
  template <class Visit>
  void ForEachLine(Visit&& visit) const;

  QString path_;
  TextEncoding encoding_ = TextEncoding::kUtf8;
  QByteArray bom_;
  QByteArray newline_ = "\n";
  std::vector<Section> sections_;
};

}  // namespace velmax
