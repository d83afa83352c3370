// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts in the program's language: the serial settings dialog's buttons read
// "确定" and "取消" under a Chinese locale and under an English one (the program speaks
// Chinese); a locale of another language Qt translates gets that language.
#include <QDialogButtonBox>
#include <QPushButton>

#include "link/serial_device.h"
#include "platform/serial_settings_dialog.h"
#include "platform/translation.h"
#include "shell_fixture.h"

namespace velmax {
namespace {

class QtTranslationsTest : public testing::ShellTest {};

TEST_F(QtTranslationsTest, SerialDialogButtonsSpeakTheProgramsLanguage) {
  struct Case {
    QLocale locale;
    const char* ok;
    const char* cancel;
  } cases[] = {
      {QLocale(QLocale::Chinese, QLocale::China), "确定", "取消"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "确定", "取消"},
      {QLocale::c(), "确定", "取消"},
      {QLocale(QLocale::German, QLocale::Germany), "&OK", "&Abbrechen"},
  };
  SerialDevice device;
  for (const Case& c : cases) {
    const ProgramLanguage translations(Language::kChinese, c.locale);
    ASSERT_TRUE(translations.QtChineseLoaded()) << "qt6-translations-l10n is missing";
    SerialSettingsDialog dialog(device, nullptr);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    const QString locale_name = c.locale.name();
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text().remove('&'), QString(c.ok).remove('&'))
        << locale_name.toStdString();
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'),
              QString(c.cancel).remove('&'))
        << locale_name.toStdString();
  }
  // Gone with the object: Qt's own English again.
  SerialSettingsDialog dialog(device, nullptr);
  EXPECT_EQ(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(),
            "Cancel");
}

}  // namespace
}  // namespace velmax
