// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar's notice: a notice for a few seconds, the standing hint before and after it,
// and a screen reader's name that says what is shown. Time runs by calling Expire in place of
// the timer's timeout.
#include <gtest/gtest.h>

#include "support/qt_test_app.h"
#include "widgets/status_notice.h"

namespace velmax {
namespace {

TEST(StatusNotice, NoticeForAWhileThenTheStandingHint) {
  StatusNotice notice;
  EXPECT_TRUE(notice.text().isEmpty());
  notice.SetStanding("hint");
  EXPECT_EQ(notice.text(), "hint");
  EXPECT_FALSE(notice.Timer().isActive());

  notice.Show("saved to /tmp/a.csv");
  EXPECT_EQ(notice.text(), "saved to /tmp/a.csv");
  EXPECT_EQ(notice.accessibleName(), "提示 saved to /tmp/a.csv");
  EXPECT_TRUE(notice.Timer().isActive());
  EXPECT_EQ(notice.Timer().interval(), StatusNotice::kShownMs);
  // A new standing hint waits until the notice's time is up.
  notice.SetStanding("other hint");
  EXPECT_EQ(notice.text(), "saved to /tmp/a.csv");
  notice.Show("second");  // a newer notice starts its own time
  EXPECT_EQ(notice.text(), "second");

  notice.Expire();
  EXPECT_EQ(notice.text(), "other hint");
  EXPECT_FALSE(notice.Timer().isActive());
  notice.SetStanding("");
  EXPECT_TRUE(notice.text().isEmpty());
  EXPECT_EQ(notice.accessibleName(), "提示");
}

}  // namespace
}  // namespace velmax
