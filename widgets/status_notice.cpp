// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/status_notice.h"

#include "core/language.h"

namespace velmax {

StatusNotice::StatusNotice(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("StatusNotice"));
  setAccessibleName(QString::fromUtf8(Tr("提示")));
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long notice takes the room there is (its tooltip holds it whole); it never widens the
  // window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setMinimumWidth(0);
  timer_.setSingleShot(true);
  timer_.setInterval(kShownMs);
  connect(&timer_, &QTimer::timeout, this, &StatusNotice::Expire);
}

void StatusNotice::Show(const QString& text) {
  ShowText(text);
  timer_.start();
}

void StatusNotice::SetStanding(const QString& text) {
  standing_ = text;
  if (!timer_.isActive()) ShowText(standing_);
}

void StatusNotice::Expire() {
  timer_.stop();
  ShowText(standing_);
}

void StatusNotice::ShowText(const QString& text) {
  setText(text);
  setToolTip(text);
  // A screen reader reads what the label shows.
  setAccessibleName(text.isEmpty() ? QString::fromUtf8(Tr("提示")) : QString::fromUtf8(Tr("提示 ")) + text);
}

}  // namespace velmax
