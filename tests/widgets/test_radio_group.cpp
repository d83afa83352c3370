// SPDX-License-Identifier: GPL-3.0-or-later
// The radio group's item index and when its Click runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <memory>
#include <vector>

#include "widgets/radio_group.h"
#include "support/qt_test_app.h"

namespace velmax {
namespace {

TEST(RadioGroupTest, ClickRunsOnEveryChangeOfTheChosenItemAndSeesTheNewIndex) {
  RadioGroup group("G", {"a", "b", "c"}, 2);
  std::vector<int> seen;  // item index as the handler reads it
  QObject::connect(&group, &RadioGroup::Click, [&] { seen.push_back(group.ItemIndex()); });
  ASSERT_EQ(group.ItemIndex(), -1);

  group.SetItemIndex(1);  // by code
  group.SetItemIndex(1);  // no change, no click
  QRadioButton* c = nullptr;
  QRadioButton* b = nullptr;
  for (QRadioButton* button : group.findChildren<QRadioButton*>()) {
    if (button->text() == "c") c = button;
    if (button->text() == "b") b = button;
  }
  ASSERT_TRUE(c && b);
  c->click();  // by the user
  c->click();  // the chosen one again
  EXPECT_FALSE(b->isChecked());
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));

  // Out of the items: nothing chosen, no click; choosing again clicks.
  group.SetItemIndex(3);
  EXPECT_EQ(group.ItemIndex(), -1);
  EXPECT_FALSE(c->isChecked());
  group.SetItemIndex(-1);
  group.SetItemIndex(0);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(group.ItemCount(), 3);
  EXPECT_EQ(group.ItemText(2), "c");
  EXPECT_EQ(group.ItemText(3), "");
}

}  // namespace
}  // namespace velmax
