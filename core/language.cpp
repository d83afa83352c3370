// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/language.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace velmax {
namespace {

// Turns Chinese source texts into English through a sorted table compiled into the program. The
// parsing functions reduce a user's word or a colon-separated list to a Language, SetLanguage
// stores it in one process-wide atomic, and the Tr functions read that atomic at each call,
// falling back to the Chinese where the table has no entry. A text fetched before the language
// changes keeps its old wording.
struct EnglishText {
  const char* chinese;
  const char* english;
};

// Generated from translations/velmax_en.ts, sorted by the bytes of the Chinese text.
constexpr EnglishText kEnglishTexts[] = {
#include "core/english_texts.inc"
};

std::atomic<Language> current_language{Language::kChinese};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

void SetLanguage(Language language) { current_language.store(language); }
Language CurrentLanguage() { return current_language.load(); }

std::optional<Language> ParseLanguage(std::string_view text) {
  const std::string lower = Lower(text);
  auto starts = [&lower](std::string_view head) {
    // The head must be the whole text or end at a separator, so "en-US" matches "en" but "end"
    // does not.
    return lower.compare(0, head.size(), head) == 0 &&
           (lower.size() == head.size() || lower[head.size()] == '_' ||
            lower[head.size()] == '-' || lower[head.size()] == '.');
  };
  if (lower == "english" || starts("en")) return Language::kEnglish;
  if (lower == "chinese" || text == "中文" || starts("zh")) return Language::kChinese;  // untranslated: the name a user may type
  return std::nullopt;
}

std::optional<Language> LanguageFromList(std::string_view list) {
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    // Without a colon, substr takes all that is left. In "de::zh" both "de" and the empty entry
    // give nothing, and "zh" decides.
    if (auto language = ParseLanguage(list.substr(0, colon))) return language;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

const char* LanguageKey(Language language) {
  return language == Language::kEnglish ? "en" : "zh";
}

const char* EnglishOf(std::string_view chinese) {
  const auto* end = std::end(kEnglishTexts);
  // Binary search by bytes: a table in any other order would make existing texts look
  // untranslated.
  const auto* found = std::lower_bound(
      std::begin(kEnglishTexts), end, chinese,
      [](const EnglishText& entry, std::string_view key) { return std::string_view(entry.chinese) < key; });
  // lower_bound stops at the first entry not below the key, which may be a different text.
  if (found == end || found->chinese != chinese) return nullptr;
  return found->english;
}

std::size_t EnglishTextCount() { return std::size(kEnglishTexts); }

const char* Tr(const char* chinese) {
  // Null must be caught here, because EnglishOf would build a string_view from it.
  if (current_language.load() != Language::kEnglish || chinese == nullptr) return chinese;
  const char* english = EnglishOf(chinese);
  return english != nullptr ? english : chinese;
}

std::string_view TrView(std::string_view chinese) {
  if (current_language.load() != Language::kEnglish) return chinese;
  const char* english = EnglishOf(chinese);
  return english != nullptr ? std::string_view(english) : chinese;
}

std::string FillPlaceholders(std::string_view format,
                             std::initializer_list<std::string_view> arguments) {
  std::string out;
  out.reserve(format.size() + 16);
  for (std::size_t i = 0; i < format.size(); ++i) {
    // One digit counts: "%12" is argument 1 followed by "2". A number beyond the arguments stays
    // as written, and inserted text is not scanned again.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] >= '1' &&
        format[i + 1] <= '9') {
      const std::size_t index = static_cast<std::size_t>(format[i + 1] - '1');
      if (index < arguments.size()) {
        out.append(*(arguments.begin() + index));
        ++i;
        continue;
      }
    }
    out.push_back(format[i]);
  }
  return out;
}

std::string TrFormat(const char* chinese, std::initializer_list<std::string_view> arguments) {
  return FillPlaceholders(Tr(chinese), arguments);
}

}  // namespace velmax
