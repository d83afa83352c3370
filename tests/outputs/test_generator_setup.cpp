// SPDX-License-Identifier: GPL-3.0-or-later
// The generator boxes after the start-up set-up for voltage output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QStringList>
#include <memory>

#include "outputs/outputs_module.h"
#include "shell/shell_fixture.h"
#include "support/fake_engine_commands.h"
#include "support/qt_test_app.h"

namespace velmax {
namespace {

// Returns the texts in index order, so one comparison against a literal list catches a missing,
// extra or misplaced item.
QStringList Items(const QComboBox& box) {
  QStringList items;
  for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
  return items;
}

class GeneratorSetupTest : public ::testing::Test {
 protected:
  // Searches the panel's descendants by Qt object name. ASSERT_NE needs a void function, so a miss
  // is only recorded here and the null is still returned; the table test asserts on it again
  // before going on.
  QComboBox* Box(const char* name) {
    auto* box = outputs.Panel()->findChild<QComboBox*>(QString::fromLatin1(name));
    EXPECT_NE(box, nullptr) << name;
    return box;
  }
  testing::FakeEngineCommands engine;
  testing::RecordingDialogs dialogs;
  QWidget host;
  // Declared last because it is built from the three members above: they exist before it and are
  // destroyed after it.
  OutputsModule outputs{engine, dialogs, &host};
};

TEST_F(GeneratorSetupTest, BoxesHoldTheirItemsAndStartChoices) {
  outputs.SetUpGeneratorForVoltage();
  // The counts include both ends: 0 to 20000 in steps of 100 gives 201 items, and index 100 of the
  // offsets is -10000 + 100 * 100 = 0.
  const struct {
    const char* name;
    int count;
    const char* first;
    const char* last;
    int chosen_index;
    const char* chosen_text;
  } cases[] = {
      {"ComboBoxWaveType", 4, "0-无波形", "3-三角波", 1, "1-正弦波"},
      {"ComboBoxDacVpp", 201, "0", "20000", 100, "10000"},
      {"ComboBoxDacOffset", 201, "-10000", "10000", 100, "0"},
      {"ComboBoxSqrFreq", 29, "0", "100000", 10, "1000"},
      {"ComboBoxDuty", 101, "0", "100", 50, "50"},
      {"ComboBoxSqrCount", 19, "无限（循环输出）", "90", 0, "无限（循环输出）"},
  };
  for (const auto& c : cases) {
    QComboBox* box = Box(c.name);
    ASSERT_NE(box, nullptr);
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(box->count(), c.count);
    EXPECT_EQ(box->itemText(0), QString::fromUtf8(c.first));
    EXPECT_EQ(box->itemText(box->count() - 1), QString::fromUtf8(c.last));
    EXPECT_EQ(box->currentIndex(), c.chosen_index);
    // In an editable box the text can differ from the item at the current index, so index and text
    // are checked separately.
    EXPECT_EQ(box->currentText(), QString::fromUtf8(c.chosen_text));
  }
  // Choosing an item from code also emits Qt's index change signals; filling the boxes must still
  // send nothing to the instrument.
  EXPECT_TRUE(engine.posts.empty());
  EXPECT_TRUE(engine.immediate.empty());
}

TEST_F(GeneratorSetupTest, ListsFollowTheirSteps) {
  outputs.SetUpGeneratorForVoltage();
  EXPECT_EQ(Items(*Box("ComboBoxWaveType")),
            QStringList({"0-无波形", "1-正弦波", "2-方波", "3-三角波"}));
  // The step grows tenfold at 1000 and at 10000: 10 + 9 + 10 = 29 items, with 1000 at index 10.
  EXPECT_EQ(Items(*Box("ComboBoxSqrFreq")),
            QStringList({"0",     "100",   "200",   "300",   "400",   "500",   "600",   "700",
                         "800",   "900",   "1000",  "2000",  "3000",  "4000",  "5000",  "6000",
                         "7000",  "8000",  "9000",  "10000", "20000", "30000", "40000", "50000",
                         "60000", "70000", "80000", "90000", "100000"}));
  EXPECT_EQ(Items(*Box("ComboBoxSqrCount")),
            QStringList({"无限（循环输出）", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                         "20", "30", "40", "50", "60", "70", "80", "90"}));
  // Steps of 100 mV, both signs of the offset.
  QComboBox* vpp = Box("ComboBoxDacVpp");
  QComboBox* offset = Box("ComboBoxDacOffset");
  // Item i is -10000 + 100 * i, so 99 and 101 lie on either side of zero.
  EXPECT_EQ(vpp->itemText(1), "100");
  EXPECT_EQ(vpp->itemText(199), "19900");
  EXPECT_EQ(offset->itemText(1), "-9900");
  EXPECT_EQ(offset->itemText(99), "-100");
  EXPECT_EQ(offset->itemText(101), "100");
  EXPECT_EQ(Box("ComboBoxDuty")->itemText(37), "37");
}

TEST_F(GeneratorSetupTest, SettingUpAgainStartsFromTheSameBoxes) {
  outputs.SetUpGeneratorForVoltage();
  QComboBox* vpp = Box("ComboBoxDacVpp");
  // Changes only the edit text; the items and the current index stay, so the text check below
  // shows whether the second set-up replaced it.
  vpp->setEditText("1234");  // typed by the user
  outputs.SetUpGeneratorForVoltage();
  EXPECT_EQ(vpp->count(), 201);
  EXPECT_EQ(vpp->currentText(), "10000");
  // Items appended to the old ones instead of replacing them would give 58.
  EXPECT_EQ(Box("ComboBoxSqrFreq")->count(), 29);
}

}  // namespace
}  // namespace velmax
