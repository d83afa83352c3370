// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/language.h"
#include "platform/translation.h"

namespace velmax {
namespace {

int argc = 1;
char name[] = "test";
char* argv[] = {name, nullptr};

// The window's translator (the compiled file in the resources) and the Qt-free table come
// from one translation file: both give the same English.
TEST(ProgramLanguage, TheWindowsAndTheCommandLineSpeakTheSameEnglish) {
  QCoreApplication app(argc, argv);
  EXPECT_EQ(T("启动采集"), QStringLiteral("启动采集"));
  {
    const ProgramLanguage english(Language::kEnglish);
    ASSERT_TRUE(english.EnglishLoaded());
    EXPECT_EQ(CurrentLanguage(), Language::kEnglish);
    for (const char* text : {"启动采集", "采样深度：", "写寄存器成功", "所有文件 (*)",
                             "另一个Velmax（进程 %1）已在使用此处的设置：%2\n"
                             "本窗口关闭时不保存设置，以免覆盖它的设置。\n"
                             "若确实没有其他Velmax在运行，请删除 %3 后重新启动。"}) {
      ASSERT_NE(EnglishOf(text), nullptr) << text;
      EXPECT_EQ(T(text), QString::fromUtf8(EnglishOf(text))) << text;
    }
  }
  // Given back: Chinese again, byte for byte.
  EXPECT_EQ(CurrentLanguage(), Language::kChinese);
  EXPECT_EQ(T("启动采集"), QStringLiteral("启动采集"));
  const ProgramLanguage chinese(Language::kChinese);
  EXPECT_FALSE(chinese.EnglishLoaded());
}

}  // namespace
}  // namespace velmax
