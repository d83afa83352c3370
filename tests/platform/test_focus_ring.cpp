// SPDX-License-Identifier: GPL-3.0-or-later
// The control with the keyboard shows it: a focused button is drawn with a ring in the
// highlight colour, an unfocused one without; the dark chart gets its ring from a child laid
// over it while it has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/focus_ring_style.h"
#include "support/pump_events.h"
#include "support/qt_test_app.h"

namespace velmax {
namespace {

// Pixels of `image` in `colour` along its outer two pixels.
int RingPixels(const QImage& image, const QColor& colour) {
  int found = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool edge = x < 3 || y < 3 || x >= image.width() - 3 || y >= image.height() - 3;
      if (edge && image.pixelColor(x, y).rgb() == colour.rgb()) ++found;
    }
  }
  return found;
}

TEST(FocusRing, TheFocusedButtonAndTheDarkPanelShowARing) {
  QApplication::setStyle(new FocusRingStyle);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new QPushButton("first", &window);
  auto* second = new QPushButton("second", &window);
  auto* dark = new QWidget(&window);
  dark->setFixedSize(120, 60);
  dark->setAutoFillBackground(true);
  QPalette black = dark->palette();
  black.setColor(QPalette::Window, Qt::black);
  dark->setPalette(black);
  dark->setFocusPolicy(Qt::StrongFocus);
  AddFocusRing(dark);
  layout->addWidget(first);
  layout->addWidget(second);
  layout->addWidget(dark);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(testing::PumpUntil([&] { return window.isActiveWindow(); }));

  first->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(testing::PumpUntil([&] { return first->hasFocus(); }));
  const QColor highlight = first->palette().color(QPalette::Highlight);
  const int perimeter = 2 * (first->width() + first->height());
  EXPECT_GE(RingPixels(first->grab().toImage(), highlight), perimeter / 2);
  EXPECT_LT(RingPixels(second->grab().toImage(), highlight), perimeter / 10);

  dark->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(testing::PumpUntil([&] { return dark->hasFocus(); }));
  const QColor light = dark->palette().color(QPalette::Highlight).lighter(170);
  EXPECT_GE(RingPixels(dark->grab().toImage(), light), 120 + 60);
  first->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(testing::PumpUntil([&] { return first->hasFocus(); }));
  EXPECT_EQ(RingPixels(dark->grab().toImage(), light), 0);
}

}  // namespace
}  // namespace velmax
