// SPDX-License-Identifier: GPL-3.0-or-later
// A label that shows a value beside its caption ("CH1最大值" and "3.217"). Assistive
// technology reads both: the accessible name is the caption followed by the value, and each
// new value changes the name, which screen readers announce as a live region's change.
//
// The text on screen follows every value at once. What goes to assistive technology is held
// to one announcement per label every kAnnounceGapMs: the live readings change with every
// status reply, up to two thousand times a second, and a name change for each flooded the
// accessibility bus (about 8,000 events a second from the window), left the program too busy
// to answer a screen reader's own queries and grew its memory while the bus lagged. A value
// held back is announced when the gap is over, so the name always ends at the shown value.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QString>
#include <QTimer>

namespace velmax {

class ValueLabel : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kAnnounceGapMs = 250;

  // `caption` says what the value is; `value` is what the label shows first.
  ValueLabel(const QString& caption, const QString& value, QWidget* parent);

  const QString& Caption() const { return caption_; }
  // The value shown; the accessible name follows, with a name-change event where it changed
  // (at once, or when the gap since the last announcement is over).
  void SetValue(const QString& value);
  // The timer that announces a value held back; tests look at it and fire it by hand.
  const QTimer& AnnounceTimer() const { return announce_timer_; }
  void AnnounceHeldValue();
  // Whether assistive technology listens: QAccessible::isActive unless a test says otherwise
  // (the offscreen platform's bridge is never active without a bus); nullptr restores it.
  static void SetListened(bool (*listened)());

 private:
  void Announce();

  QString caption_;
  QTimer announce_timer_;
  QElapsedTimer since_announced_;
};

// The accessible name of a value label: the caption, a space, the value.
QString ValueLabelName(const QString& caption, const QString& value);

}  // namespace velmax
