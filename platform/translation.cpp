// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/translation.h"

#include <QCoreApplication>

namespace velmax {

QString T(const char* chinese) {
  return QCoreApplication::translate(kTranslationContext, chinese);
}

ProgramLanguage::ProgramLanguage(Language language) : language_(language) {
  SetLanguage(language);
  if (language != Language::kEnglish) return;
  loaded_ = english_.load(QString::fromLatin1(kEnglishTranslationResource));
  if (loaded_) QCoreApplication::installTranslator(&english_);
}

ProgramLanguage::~ProgramLanguage() {
  if (loaded_) QCoreApplication::removeTranslator(&english_);
  SetLanguage(Language::kChinese);
}

}  // namespace velmax
