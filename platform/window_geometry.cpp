// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace velmax {

// Computes window sizes and positions from rectangles, with a few helpers that read the screens
// and window frames from Qt. MainWindowSizeFor may ask for more than the screen has, and
// FirstGeometry cuts such a size down. PlaceBeside works on frame rectangles, which
// SetFrameGeometry can apply to a window.
QSize MainWindowSizeFor(const QRect& available) {
  constexpr double kShareOfScreen = 0.85;
  const QSize most(static_cast<int>(available.width() * kShareOfScreen),
                   static_cast<int>(available.height() * kShareOfScreen));
  // Width and height are decided separately: 1920x1080 gives 1632x918, while 1366x768 gives
  // 1161x652 and so stays at 1280x860.
  return kMainWindowSize.expandedTo(most);
}

QRect FirstGeometry(QSize wanted, const QRect& available) {
  const QSize size = wanted.boundedTo(available.size());
  QRect geometry(QPoint(0, 0), size);
  geometry.moveCenter(available.center());
  return geometry;
}

bool FitsAScreen(const QRect& geometry, const QList<QRect>& available_areas) {
  // A remembered place without width or height counts as not fitting.
  if (geometry.isEmpty()) return false;
  return std::any_of(available_areas.begin(), available_areas.end(),
                     [&](const QRect& area) { return area.contains(geometry); });
}

QList<QRect> AvailableScreenAreas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  return areas;
}

QRect PlaceBeside(QSize size, const QRect& main, const QRect& available) {
  constexpr int kGap = 8;
  QRect placed(QPoint(0, 0), size.boundedTo(available.size()));
  // Level with the main window's top, pushed up where it would run off the bottom.
  const int top = std::clamp(main.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - placed.height()));
  if (main.right() + kGap + placed.width() <= available.right() + 1) {
    // right() is the last column inside a QRect, hence the + 1: a main window ending at column
    // 1299 puts this one at 1308, leaving columns 1300 to 1307 free.
    placed.moveTopLeft(QPoint(main.right() + 1 + kGap, top));
  } else if (main.left() - kGap - placed.width() >= available.left()) {
    placed.moveTopLeft(QPoint(main.left() - kGap - placed.width(), top));
  } else {
    // No room on either side, so the windows overlap. The centred place is then pushed back inside
    // the available area, and std::max keeps the upper bound from falling below the lower one,
    // which std::clamp requires.
    placed.moveCenter(main.center());
    const int x = std::clamp(placed.left(), available.left(),
                             std::max(available.left(), available.right() + 1 - placed.width()));
    const int y = std::clamp(placed.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - placed.height()));
    placed.moveTopLeft(QPoint(x, y));
  }
  return placed;
}

QMargins FrameMarginsOf(QWidget* window) {
  // Asking for the id creates the native window; before that windowHandle() may be null.
  window->winId();
  const QWindow* handle = window->windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

void SetFrameGeometry(QWidget* window, const QRect& frame) {
  const QMargins margins = FrameMarginsOf(window);
  // resize() takes the size without the frame, so the margins come off first. Margins still
  // reported as 0 leave the contents as large as the whole of `frame`.
  window->resize(frame.size().shrunkBy(margins));
  window->move(frame.topLeft());  // a window's position is its frame's
}

QRect AvailableAreaOf(const QWidget* window) {
  const QScreen* screen = window != nullptr ? window->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // With no screen at all, callers still get an area that is not empty, as large as
  // kMainWindowSize.
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 860);
}

}  // namespace velmax
