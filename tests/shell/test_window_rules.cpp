// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of where windows open, and the status bar's link line, as plain functions.
#include <gtest/gtest.h>

#include "platform/window_geometry.h"
#include "shell/link_state_text.h"

namespace velmax {
namespace {

TEST(WindowRules, FirstGeometryIsTheSmallerSizeCentred) {
  struct Case {
    QRect available;
    QRect expected;
  } cases[] = {
      {{0, 0, 1920, 1080}, {320, 110, 1280, 860}},
      {{0, 0, 800, 500}, {0, 0, 800, 500}},            // 1600 x 1000 at 200 %
      {{0, 27, 1024, 573}, {0, 27, 1024, 573}},        // a panel at the top
      {{1920, 0, 1280, 1024}, {1920, 82, 1280, 860}},  // the second screen of two
  };
  for (const Case& c : cases) EXPECT_EQ(FirstGeometry(kMainWindowSize, c.available), c.expected);
}

TEST(WindowRules, TheMainWindowOpensLargerWhereTheScreenAllows) {
  struct Case {
    QRect available;
    QSize wanted;
  } cases[] = {
      {{0, 0, 1280, 720}, kMainWindowSize},  // FirstGeometry then keeps it on the screen
      {{0, 0, 1920, 1080}, {1632, 918}},
      {{0, 0, 3840, 2160}, {3264, 1836}},
      {{0, 0, 1280, 1024}, {1280, 870}},
  };
  for (const Case& c : cases) EXPECT_EQ(MainWindowSizeFor(c.available), c.wanted);
  EXPECT_EQ(FirstGeometry(MainWindowSizeFor({0, 0, 1920, 1080}), {0, 0, 1920, 1080}),
            QRect(144, 81, 1632, 918));
}

TEST(WindowRules, AKeptPlaceMustLieWhollyOnOneScreen) {
  const QList<QRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  EXPECT_TRUE(FitsAScreen({100, 100, 1280, 860}, two));
  EXPECT_TRUE(FitsAScreen({2000, 50, 1000, 900}, two));
  EXPECT_FALSE(FitsAScreen({1500, 100, 1280, 860}, two)) << "across two screens";
  EXPECT_FALSE(FitsAScreen({-480, -360, 1280, 860}, two));
  EXPECT_FALSE(FitsAScreen({0, 0, 0, 0}, two)) << "nothing kept";
  EXPECT_FALSE(FitsAScreen({100, 100, 1280, 860}, {})) << "no screen";
}

TEST(WindowRules, TheCalibrationWindowGoesBesideTheMainWindowWhereThereIsRoom) {
  const QRect screen(0, 0, 2560, 1440);
  // Room on the right.
  EXPECT_EQ(PlaceBeside({900, 640}, {100, 100, 1280, 860}, screen), QRect(1388, 100, 900, 640));
  // No room on the right, room on the left.
  EXPECT_EQ(PlaceBeside({900, 640}, {1200, 100, 1280, 860}, screen), QRect(292, 100, 900, 640));
  // Pushed up so that its bottom stays on the screen.
  EXPECT_EQ(PlaceBeside({900, 640}, {100, 1000, 1280, 400}, screen).bottom(), screen.bottom());
  // No room on either side: over the main window's centre, on the screen, no larger than it.
  const QRect small(0, 0, 1600, 1000);
  const QRect over = PlaceBeside({1440, 640}, {160, 70, 1280, 860}, small);
  EXPECT_TRUE(small.contains(over));
  EXPECT_EQ(over.center(), QRect(160, 70, 1280, 860).center());
  EXPECT_TRUE(
      QRect(0, 0, 800, 500).contains(PlaceBeside({1440, 640}, {0, 0, 800, 500}, {0, 0, 800, 500})));
}

TEST(WindowRules, LinkLineSaysInterfaceWhereAndTheLastExchange) {
  using X = EngineCommands::Exchange;
  struct Case {
    LinkStateView view;
    const char* text;
  } cases[] = {
      {{2, "", "", "/dev/ttyACM0", false, X::kNone}, "USB /dev/ttyACM0 未打开，尚未通信"},
      {{2, "", "", "/dev/ttyACM0", true, X::kAnswered}, "USB /dev/ttyACM0 已打开，上次通信有应答"},
      {{0, " 127.0.0.1 ", "30010", "", false, X::kUnanswered},
       "以太网 127.0.0.1:30010，上次通信无应答"},
      {{1, "10.0.0.7", "30011", "", false, X::kAnswered}, "WiFi 10.0.0.7:30011，上次通信有应答"},
      {{2, "", "", "/dev/ttyACM0", true, X::kRefused},
       "USB /dev/ttyACM0 已打开，上次通信被仪器拒绝"},
      {{-1, "", "", "", false, X::kNone}, "未选通信接口"},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkStateText(c.view), QString(c.text));
}

}  // namespace
}  // namespace velmax
