// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace velmax {

QtTranslations::QtTranslations(const QLocale& system_locale, const QString& folder,
                               Language program_language) {
  if (program_language == Language::kEnglish) return;
  const QString path =
      folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // "qt" is the catalogue that pulls in qtbase and the other modules' files.
  chinese_loaded_ = chinese_.load(QLocale(QLocale::Chinese, QLocale::China), "qt", "_", path);
  if (chinese_loaded_) QCoreApplication::installTranslator(&chinese_);
  const QLocale::Language language = system_locale.language();
  if (language != QLocale::Chinese && language != QLocale::English && language != QLocale::C) {
    locale_loaded_ = locale_.load(system_locale, "qt", "_", path);
    // Installed last, so it is asked first.
    if (locale_loaded_) QCoreApplication::installTranslator(&locale_);
  } else if (language == QLocale::Chinese && system_locale.territory() != QLocale::China) {
    // zh_TW, zh_HK: the traditional script's own file where Qt has one.
    locale_loaded_ = locale_.load(system_locale, "qt", "_", path);
    if (locale_loaded_) QCoreApplication::installTranslator(&locale_);
  }
}

QtTranslations::~QtTranslations() {
  if (locale_loaded_) QCoreApplication::removeTranslator(&locale_);
  if (chinese_loaded_) QCoreApplication::removeTranslator(&chinese_);
}

}  // namespace velmax
