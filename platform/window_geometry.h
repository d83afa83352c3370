// SPDX-License-Identifier: GPL-3.0-or-later
// Where windows open: the main window's first size and place, whether a remembered place is
// still on a screen, and the calibration window beside the main window. Plain functions of
// rectangles, so the rules are tested without a screen.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace velmax {

// The size the main window asks for on a screen that has room for it.
inline constexpr QSize kMainWindowSize{1280, 860};

// The size the main window asks for on a screen with `available` room: kMainWindowSize, or
// most of the screen where it is larger (the chart grows with the window).
QSize MainWindowSizeFor(const QRect& available);

// The smaller of `wanted` and `available` in each direction, centred on `available`.
QRect FirstGeometry(QSize wanted, const QRect& available);

// True when `geometry` lies wholly inside the available area of one of the screens.
bool FitsAScreen(const QRect& geometry, const QList<QRect>& available_areas);

// The available areas of the screens the application has now.
QList<QRect> AvailableScreenAreas();

// A place for a window of `size` beside `main` (its frame): right of it when the screen has
// room there, else left of it, else centred on it. Kept inside `available`.
QRect PlaceBeside(QSize size, const QRect& main, const QRect& available);

// The margins the window system adds around `window` (creating its native window when it has
// none yet): known at once on some platforms, 0 on others until the window is mapped.
QMargins FrameMarginsOf(QWidget* window);

// Puts `window` so that its frame, margins included, covers `frame`.
void SetFrameGeometry(QWidget* window, const QRect& frame);

// The available area of the screen that shows most of `window` (the primary screen when it
// has none).
QRect AvailableAreaOf(const QWidget* window);

}  // namespace velmax
