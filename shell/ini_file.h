// SPDX-License-Identifier: GPL-3.0-or-later
// A small INI reader/writer for app.ini. It keeps every line it does not change (unknown
// sections and keys, comments), takes values verbatim (everything after the first "=" up to
// the line end: commas, semicolons, quotes and further "=" survive), writes UTF-8 and reads a
// file that is not valid UTF-8 as GB18030 (files written by the Windows program). Section and
// key names compare without regard to case.
#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

namespace velmax {

// A file that could not be written; the text names the file and the reason.
class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the bytes to a temporary file beside `path` and renames it over `path`, so a crash
// never leaves a truncated file. Throws FileWriteError.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Decodes a text file's bytes: UTF-8 (a byte-order mark dropped) when valid, else GB18030.
QString DecodeTextFile(const QByteArray& bytes);

class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(const QString& path);

  // Reads the file; a missing or unreadable file leaves the contents empty (all defaults).
  void Load();
  void Parse(const QString& text);
  QString Text() const;
  // Writes the contents back to the path given at construction. Throws FileWriteError.
  void Save() const;

  bool HasKey(const QString& section, const QString& key) const;
  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  // The default also when the text is not a decimal integer.
  int ReadInteger(const QString& section, const QString& key, int fallback) const;
  // A line break cannot live in a value; it is written as a blank.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);

  const QString& Path() const { return path_; }

 private:
  struct Line {
    QString key;   // empty for a line that is not a setting (comment, blank, stray text)
    QString text;  // the value of a setting, the whole line otherwise
    QString raw;   // a setting's line as read, written back as long as the value is unchanged
  };
  struct Section {
    QString name;
    bool header = true;  // false for the lines before the first section header
    std::vector<Line> lines;
  };

  const Section* FindSection(const QString& name) const;
  const Line* FindLine(const QString& section, const QString& key) const;
  Section* FindSection(const QString& name);
  Line* FindLine(const QString& section, const QString& key);

  QString path_;
  std::vector<Section> sections_;
};

}  // namespace velmax
