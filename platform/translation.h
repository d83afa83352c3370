// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own texts in the language chosen: Chinese, the source language, unless
// English was chosen. Every text the windows show goes through T(); the English comes from
// translations/velmax_en.ts, compiled by lrelease into the program's resources.
// Qt's own texts (the buttons of dialog button boxes, file dialogs, message boxes, context
// menus of the edits) follow the program: the program speaks Chinese, so Qt's Chinese
// translation is loaded; a system locale of another language that Qt translates (other than
// English) takes precedence, so its users read their own language there. With English
// chosen, Qt's own texts stay Qt's English.
#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

#include "core/language.h"

namespace velmax {

// The one context of the program's translation file.
inline constexpr char kTranslationContext[] = "Velmax";

// The text to show for the Chinese source text `chinese`.
QString T(const char* chinese);

// Holds the translators installed into the running application while it lives, and makes
// `language` the language of the Qt-free parts too. Chinese installs nothing of the
// program's own: every text stays the source text, byte for byte.
class ProgramLanguage {
 public:
  // The program's own texts only.
  explicit ProgramLanguage(Language language);
  // The program's own texts and Qt's for `system_locale`; `qt_folder` empty: Qt's
  // translations folder.
  ProgramLanguage(Language language, const QLocale& system_locale,
                  const QString& qt_folder = QString());
  ~ProgramLanguage();
  ProgramLanguage(const ProgramLanguage&) = delete;
  ProgramLanguage& operator=(const ProgramLanguage&) = delete;

  bool EnglishLoaded() const { return english_.installed; }
  bool QtChineseLoaded() const { return qt_chinese_.installed; }

 private:
  struct Installed {
    QTranslator translator;
    bool installed = false;
    void Install(bool loaded);
    ~Installed();
  };

  // Declared in the order they are installed: the last installed is asked first, and they
  // are removed in the reverse order.
  Installed english_;
  Installed qt_chinese_;
  Installed qt_locale_;
};

// The resource path of the compiled English translation.
inline constexpr char kEnglishTranslationResource[] = ":/translations/velmax_en.qm";

}  // namespace velmax
