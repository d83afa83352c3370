// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/language.h"
#include "core/lua_texts.h"
#include "core/output_words.h"

namespace velmax {
namespace {

// Checks the change from Chinese source texts to English: looking up single texts, building
// messages from them, reading language names and filling numbered placeholders. The chosen
// language outlives a test, so tests that depend on it share this fixture.
class LanguageTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so English does not leak into the next test.
  ~LanguageTest() override { SetLanguage(Language::kChinese); }
};

TEST_F(LanguageTest, ChineseUnlessEnglishIsChosen) {
  const char* source = "启动采集";
  EXPECT_EQ(CurrentLanguage(), Language::kChinese);
  // On two const char* EXPECT_EQ compares addresses, EXPECT_STREQ the characters.
  EXPECT_EQ(Tr(source), source);  // the very text, not a copy
  EXPECT_EQ(OutOfRangeText("占空比", 200, 0, 100), "占空比：200 超出范围 0 ～ 100，未输出。");
  SetLanguage(Language::kEnglish);
  EXPECT_STREQ(Tr(source), "Start acquisition");
  // The name passed in is translated as well as the sentence around it.
  EXPECT_EQ(OutOfRangeText("占空比", 200, 0, 100),
            "Duty cycle: 200 is outside the range 0 to 100; nothing output.");
  // A text the file has no English for stays as it is.
  EXPECT_STREQ(Tr("没有这个文本"), "没有这个文本");
  EXPECT_EQ(TrView("自动触发"), "Auto");
}

TEST_F(LanguageTest, TheTableIsSortedSoEveryTextIsFound) {
  ASSERT_GT(EnglishTextCount(), 300u);
  for (const char* text : {"。", "（", "高度自适应", "设置串口", "下载成功", "%1：%2 超出范围 %3 ～ %4，未输出。"}) {
    EXPECT_NE(EnglishOf(text), nullptr) << text;
  }
}

TEST(LanguageNames, WhatAUserMayWrite) {
  struct Case {
    const char* text;
    std::optional<Language> language;
  } cases[] = {{"en", Language::kEnglish},       {"EN", Language::kEnglish},
               {"en_GB.UTF-8", Language::kEnglish}, {"English", Language::kEnglish},
               {"zh", Language::kChinese},       {"zh_CN", Language::kChinese},
               {"中文", Language::kChinese},     {"de", std::nullopt},
               {"eng", std::nullopt},            {"", std::nullopt}};
  // "en_GB.UTF-8" passes but "eng" does not: starting with "en" is not enough.
  for (const Case& c : cases) EXPECT_EQ(ParseLanguage(c.text), c.language) << c.text;
  // "de" is passed over and the next entry, "en", decides.
  EXPECT_EQ(LanguageFromList("de:en"), Language::kEnglish);
  EXPECT_EQ(LanguageFromList("fr"), std::nullopt);
  EXPECT_STREQ(LanguageKey(Language::kEnglish), "en");
}

TEST(Placeholders, TheEnglishMayPlaceThemElsewhere) {
  // The number picks the argument, not the position: %2 takes "b".
  EXPECT_EQ(FillPlaceholders("%2 of %1", {"a", "b"}), "b of a");
  // The % after 100 has no digit behind it and stays.
  EXPECT_EQ(FillPlaceholders("100% %1 %3", {"x"}), "100% x %3");  // no argument: kept
}

}  // namespace
}  // namespace velmax
