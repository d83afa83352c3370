// SPDX-License-Identifier: GPL-3.0-or-later
// A label of the status bar that says what just happened (where a file went, why a search did
// not start) for a few seconds, and between such notices a standing hint, if any.
#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

namespace velmax {

class StatusNotice : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kShownMs = 6000;

  explicit StatusNotice(QWidget* parent = nullptr);

  // Shows `text` for kShownMs, then the standing hint again.
  void Show(const QString& text);
  // The text shown whenever no notice is; empty for none.
  void SetStanding(const QString& text);
  const QString& Standing() const { return standing_; }
  // The notice's time is up (what the timer calls; tests call it in place of waiting).
  void Expire();
  const QTimer& Timer() const { return timer_; }

 private:
  void ShowText(const QString& text);

  QString standing_;
  QTimer timer_;
};

}  // namespace velmax
