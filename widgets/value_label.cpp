// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/value_label.h"

#include <QAccessible>

namespace velmax {
namespace {

bool (*listened_now)() = &QAccessible::isActive;

}  // namespace

QString ValueLabelName(const QString& caption, const QString& value) {
  const QString shown = value.trimmed();
  // Before its first value a label may show its caption alone.
  return shown.isEmpty() || shown == caption ? caption : caption + QLatin1Char(' ') + shown;
}

ValueLabel::ValueLabel(const QString& caption, const QString& value, QWidget* parent)
    : QLabel(value, parent), caption_(caption) {
  setAccessibleName(ValueLabelName(caption_, value));
  announce_timer_.setSingleShot(true);
  connect(&announce_timer_, &QTimer::timeout, this, &ValueLabel::AnnounceHeldValue);
}

void ValueLabel::SetValue(const QString& value) {
  if (value == text()) return;
  setText(value);
  // With no assistive technology listening no event leaves the program: the name simply
  // follows.
  if (!listened_now()) {
    setAccessibleName(ValueLabelName(caption_, value));
    return;
  }
  if (announce_timer_.isActive()) return;  // the held announcement takes the newest value
  const qint64 since = since_announced_.isValid() ? since_announced_.elapsed() : kAnnounceGapMs;
  if (since >= kAnnounceGapMs) {
    Announce();
  } else {
    announce_timer_.start(static_cast<int>(kAnnounceGapMs - since));
  }
}

void ValueLabel::SetListened(bool (*listened)()) {
  listened_now = listened != nullptr ? listened : &QAccessible::isActive;
}

void ValueLabel::AnnounceHeldValue() {
  announce_timer_.stop();
  Announce();
}

void ValueLabel::Announce() {
  since_announced_.start();
  const QString name = ValueLabelName(caption_, text());
  if (name == accessibleName()) return;
  // setAccessibleName sends the name change; the text change goes with it for readers that
  // follow a label's text.
  setAccessibleName(name);
  QAccessibleTextUpdateEvent text_changed(this, 0, QString(), text());
  QAccessible::updateAccessibility(&text_changed);
}

}  // namespace velmax
