// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace velmax {

// Answers T() from the translators installed in the application and controls which ones are
// installed. A ProgramLanguage sets the language of the Qt-free parts, then loads and installs
// catalogues, and each Installed takes its own translator out again when it is destroyed. Where no
// translator knows a text, T() returns the source text itself.
QString T(const char* chinese) { return QCoreApplication::translate(kTranslationContext, chinese); }

void ProgramLanguage::Installed::Install(bool loaded) {
  // A catalogue that did not load is not installed, and the flag stays false so that the
  // destructor has nothing to remove.
  installed = loaded && QCoreApplication::installTranslator(&translator);
}

ProgramLanguage::Installed::~Installed() {
  if (installed) QCoreApplication::removeTranslator(&translator);
}

ProgramLanguage::ProgramLanguage(Language language) {
  SetLanguage(language);
  if (language != Language::kEnglish) return;
  english_.Install(english_.translator.load(QString::fromLatin1(kEnglishTranslationResource)));
}

ProgramLanguage::ProgramLanguage(Language language, const QLocale& system_locale,
                                 const QString& qt_folder)
    : ProgramLanguage(language) {
  if (language == Language::kEnglish) return;
  const QString path =
      qt_folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : qt_folder;
  // "qt" is the catalogue that pulls in qtbase and the other modules' files.
  qt_chinese_.Install(
      qt_chinese_.translator.load(QLocale(QLocale::Chinese, QLocale::China), "qt", "_", path));
  const QLocale::Language locale_language = system_locale.language();
  const bool other_language = locale_language != QLocale::Chinese &&
                              locale_language != QLocale::English && locale_language != QLocale::C;
  // zh_TW, zh_HK: the traditional script's own file where Qt has one.
  const bool other_chinese =
      locale_language == QLocale::Chinese && system_locale.territory() != QLocale::China;
  // Installed on top of the Chinese: de_DE and zh_TW get here, while zh_CN, en_US and C keep Qt's
  // Chinese alone.
  if (other_language || other_chinese) {
    qt_locale_.Install(qt_locale_.translator.load(system_locale, "qt", "_", path));
  }
}

ProgramLanguage::~ProgramLanguage() { SetLanguage(Language::kChinese); }

}  // namespace velmax
