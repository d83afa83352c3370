// SPDX-License-Identifier: GPL-3.0-or-later
// A value label as a screen reader meets it: the name follows the shown value, and a value
// that changes thousands of times a second reaches the accessibility bus at most once per gap
// per label, the last value always announced.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "support/qt_test_app.h"
#include "widgets/value_label.h"

namespace velmax {
namespace {

TEST(ValueLabel, AnUnheardLabelsNameFollowsEveryValue) {
  ValueLabel label("CH1电压", "", nullptr);
  EXPECT_EQ(label.accessibleName(), "CH1电压");
  for (const char* value : {"1.000V", "1.001V", "1.002V"}) {
    label.SetValue(value);
    EXPECT_EQ(label.accessibleName(), QString("CH1电压 ") + value);
  }
  EXPECT_FALSE(label.AnnounceTimer().isActive());
}

TEST(ValueLabel, AFloodOfValuesIsAnnouncedOncePerGapEndingAtTheLastValue) {
  ValueLabel label("CH1电压", "0.000V", nullptr);
  // A screen reader listens. Each change of the accessible name is one event on its way to
  // it, so the name's changes are what is counted.
  ValueLabel::SetListened([] { return true; });
  int announced = 0;
  QString heard = label.accessibleName();
  QElapsedTimer took;
  took.start();
  for (int i = 1; i <= 2000; ++i) {
    label.SetValue(QString::number(i) + "mV");
    if (label.accessibleName() != heard) {
      heard = label.accessibleName();
      ++announced;
    }
  }
  const qint64 elapsed = took.elapsed();
  EXPECT_EQ(label.text(), "2000mV");
  // The first value at once, then at most one for each gap that passed while the loop ran.
  EXPECT_GE(announced, 1);
  EXPECT_LE(announced, 2 + elapsed / ValueLabel::kAnnounceGapMs) << elapsed << " ms";

  // The value held back goes out when the gap is over, and the name ends at the shown value.
  ASSERT_TRUE(label.AnnounceTimer().isActive());
  label.AnnounceHeldValue();
  EXPECT_EQ(label.accessibleName(), "CH1电压 2000mV");
  EXPECT_FALSE(label.AnnounceTimer().isActive());
  label.SetValue("2000mV");  // the same value: nothing to say
  EXPECT_FALSE(label.AnnounceTimer().isActive());
  ValueLabel::SetListened(nullptr);
}

}  // namespace
}  // namespace velmax
