// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/focus_ring_style.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace velmax {

namespace {

// Paints the focus ring in two ways that share DrawRing and RingColour. The style lets its base
// draw a control first and then adds the ring, going by the focus and enabled flags in the style
// option. A widget given to AddFocusRing gets a child overlay instead, which filters the widget's
// events to follow its focus and size and paints the ring itself.
constexpr int kRingWidth = 2;

// The highlight colour, lightened where the background is dark so that it shows on both.
QColor RingColour(const QPalette& palette, bool dark_background) {
  const QColor highlight = palette.color(QPalette::Highlight);
  return dark_background ? highlight.lighter(170) : highlight;
}

void DrawRing(QPainter* painter, const QRect& rect, const QColor& colour) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setBrush(Qt::NoBrush);
  painter->setPen(QPen(colour, kRingWidth));
  // The pen is centred on the outline, so moving it in by 1 keeps both pixels inside: for a rect
  // 100 wide the lines run at 1 and 99 and cover 0 to 2 and 98 to 100.
  painter->drawRect(rect.adjusted(1, 1, -1, -1));
  painter->restore();
}

bool HasFocus(const QStyleOption* option) {
  return option != nullptr && (option->state & QStyle::State_HasFocus) &&
         (option->state & QStyle::State_Enabled);
}

// Laid over the target; shown while the target has the focus.
class FocusRingOverlay : public QWidget {
 public:
  explicit FocusRingOverlay(QWidget* target) : QWidget(target), target_(target) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target->rect());
    setVisible(target->hasFocus());
    // The filter reports later changes; the two calls above cover a target that already has its
    // size or the focus.
    target->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target_) {
      switch (event->type()) {
        case QEvent::FocusIn:
          setGeometry(target_->rect());
          raise();
          show();
          break;
        case QEvent::FocusOut:
          hide();
          break;
        case QEvent::Resize:
          setGeometry(target_->rect());
          break;
        default:
          break;
      }
    }
    // False passes the event on, so the target still handles its own focus and resize.
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    DrawRing(&painter, rect(), RingColour(palette(), true));
  }

 private:
  QWidget* target_;
};

}  // namespace

FocusRingStyle::FocusRingStyle() : QProxyStyle() {}

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if ((element == CE_PushButton || element == CE_CheckBox || element == CE_RadioButton) &&
      HasFocus(option)) {
    DrawRing(painter, option->rect, RingColour(option->palette, false));
  }
}

void FocusRingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
  QProxyStyle::drawComplexControl(control, option, painter, widget);
  if ((control == CC_ToolButton || control == CC_ComboBox || control == CC_Slider) &&
      HasFocus(option)) {
    DrawRing(painter, option->rect, RingColour(option->palette, false));
  }
}

// The target owns the overlay as its parent and deletes it; it must not be null, as the
// constructor reads its geometry.
void AddFocusRing(QWidget* target) { new FocusRingOverlay(target); }

}  // namespace velmax
