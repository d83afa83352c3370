// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts (the buttons of dialog button boxes, file dialogs, message boxes, context
// menus of the edits) in the program's language. The program speaks Chinese, so Qt's Chinese
// translation is always loaded; a system locale of another language that Qt translates
// (other than English) takes precedence, so its users read their own language there.
#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

#include "core/language.h"

namespace velmax {

class QtTranslations {
 public:
  // Installs the translations into the running application; they stay installed while
  // this object lives. `folder` empty: Qt's translations folder.
  // With English chosen, Qt's own texts stay Qt's English: nothing is loaded.
  explicit QtTranslations(const QLocale& system_locale = QLocale::system(),
                          const QString& folder = QString(),
                          Language program_language = Language::kChinese);
  ~QtTranslations();
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  bool ChineseLoaded() const { return chinese_loaded_; }
  bool LocaleLoaded() const { return locale_loaded_; }

 private:
  QTranslator chinese_;
  QTranslator locale_;
  bool chinese_loaded_ = false;
  bool locale_loaded_ = false;
};

}  // namespace velmax
