// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own texts in the language chosen: Chinese, the source language, unless
// English was chosen. Every text the windows show goes through T(); the English comes from
// translations/velmax_en.ts, compiled by lrelease into the program's resources.
#pragma once

#include <QString>
#include <QTranslator>

#include "core/language.h"

namespace velmax {

// The one context of the program's translation file.
inline constexpr char kTranslationContext[] = "Velmax";

// The text to show for the Chinese source text `chinese`.
QString T(const char* chinese);

// Installs the English translation into the running application while it lives, when
// `language` is English, and makes it the language of the Qt-free parts too. Chinese
// installs nothing: every text stays the source text, byte for byte.
class ProgramLanguage {
 public:
  explicit ProgramLanguage(Language language);
  ~ProgramLanguage();
  ProgramLanguage(const ProgramLanguage&) = delete;
  ProgramLanguage& operator=(const ProgramLanguage&) = delete;

  Language Chosen() const { return language_; }
  bool EnglishLoaded() const { return loaded_; }

 private:
  Language language_;
  QTranslator english_;
  bool loaded_ = false;
};

// The resource path of the compiled English translation.
inline constexpr char kEnglishTranslationResource[] = ":/translations/velmax_en.qm";

}  // namespace velmax
