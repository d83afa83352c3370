// SPDX-License-Identifier: GPL-3.0-or-later
// The language of the texts the program shows. Chinese is the source language and the default
// whatever the system locale says; English is chosen by the user ([Main] Language of the
// window, --lang or LANGUAGE of the command line). The English texts come from the program's
// translation file (translations/velmax_en.ts), turned into a table at build time, so that the
// parts without Qt speak the same words as the window.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace velmax {

enum class Language { kChinese, kEnglish };

// The language is one choice for the whole process, made once at start (as a locale is).
void SetLanguage(Language language);
Language CurrentLanguage();

// "en", "en_GB.UTF-8", "English" are English; "zh", "zh_CN", "中文" Chinese; anything else none.
std::optional<Language> ParseLanguage(std::string_view text);
// The first language of a LANGUAGE-style list ("en:de") that ParseLanguage knows.
std::optional<Language> LanguageFromList(std::string_view list);
const char* LanguageKey(Language language);  // "en" or "zh", as [Main] Language stores it

// The text to show for the Chinese source text `chinese`: its English when English is chosen
// and the translation file has it, else `chinese` itself. The pointer lives as long as the
// program.
const char* Tr(const char* chinese);
// Tr of a text that is no C string (a table's string_view).
std::string_view TrView(std::string_view chinese);
// The English of `chinese` whatever the language chosen; nullptr when the file has none.
const char* EnglishOf(std::string_view chinese);
// How many texts the table holds (for the tests).
std::size_t EnglishTextCount();

// Tr of a format whose %1, %2 ... stand for the arguments, in the order of their numbers
// (the English may place them elsewhere than the Chinese).
std::string TrFormat(const char* chinese, std::initializer_list<std::string_view> arguments);
std::string FillPlaceholders(std::string_view format,
                             std::initializer_list<std::string_view> arguments);

}  // namespace velmax

// Marks a Chinese text whose translation is looked up where it is used (a table entry, a
// constant): the translation check reads it as translatable.
#define VX_TEXT(text) text
