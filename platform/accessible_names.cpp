// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include "platform/translation.h"

namespace velmax {

namespace {

// A box that takes input and has no caption of its own.
bool IsUncaptionedBox(const QWidget* w) {
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSlider*>(w);
}

// In a grid or a row, only a label that introduces what follows ("采样深度：") names it; a
// row number or a column heading does not.
bool Introduces(const QLabel* label) {
  if (label == nullptr) return false;
  const QString text = label->text().trimmed();
  return text.endsWith(QChar(0xFF1A)) || text.endsWith(':');
}

void Pair(QLabel* label, QWidget* box) {
  if (label == nullptr || box == nullptr || !IsUncaptionedBox(box)) return;
  if (label->buddy() == nullptr) label->setBuddy(box);
  const QString name = NameFromLabel(label->text());
  if (box->accessibleName().isEmpty() && !name.isEmpty()) box->setAccessibleName(name);
}

QWidget* WidgetAt(QLayoutItem* item) { return item != nullptr ? item->widget() : nullptr; }

void PairInLayout(QLayout* layout) {
  if (layout == nullptr) return;
  if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    for (int row = 0; row < form->rowCount(); ++row) {
      Pair(qobject_cast<QLabel*>(WidgetAt(form->itemAt(row, QFormLayout::LabelRole))),
           WidgetAt(form->itemAt(row, QFormLayout::FieldRole)));
    }
  } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    for (int row = 0; row < grid->rowCount(); ++row) {
      for (int column = 0; column + 1 < grid->columnCount(); ++column) {
        auto* label = qobject_cast<QLabel*>(WidgetAt(grid->itemAtPosition(row, column)));
        if (Introduces(label)) Pair(label, WidgetAt(grid->itemAtPosition(row, column + 1)));
      }
    }
  } else if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
    // Beside it in a row, or just below it in a column.
    for (int i = 0; i + 1 < box->count(); ++i) {
      auto* label = qobject_cast<QLabel*>(WidgetAt(box->itemAt(i)));
      if (Introduces(label)) Pair(label, WidgetAt(box->itemAt(i + 1)));
    }
  }
  for (int i = 0; i < layout->count(); ++i) PairInLayout(layout->itemAt(i)->layout());
}

// A combo box as assistive technology sees it, named by its caption: Qt's own interface on
// Linux gives the current item as the name, so that a screen reader says "1M" where the user
// needs "采样频率(Hz）". The item is the value; the text part of an editable box is its child;
// the box opens its list as its action. A box without a text part gives its item as read-only
// text too: the accessibility bus carries no value text of its own for a combo box, so the
// text is where a screen reader finds the item.
class CaptionedComboBox : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit CaptionedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface && Box()->lineEdit() == nullptr) {
      return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
  }

  // The read-only text: the current item.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    const QString item = Box()->currentText();
    start = qBound(0, start, item.size());
    end = end < 0 ? item.size() : qBound(start, end, item.size());
    return item.mid(start, end - start);
  }
  int characterCount() const override { return Box()->currentText().size(); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && !Box()->accessibleName().isEmpty()) {
      return Box()->accessibleName();
    }
    if (t == QAccessible::Name || t == QAccessible::Value) return Box()->currentText();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = Box()->view() != nullptr && Box()->view()->isVisible();
    s.editable = Box()->isEditable();
    return s;
  }
  int childCount() const override { return Box()->lineEdit() != nullptr ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    if (index != 0 || Box()->lineEdit() == nullptr) return nullptr;
    return QAccessible::queryAccessibleInterface(Box()->lineEdit());
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && Box()->lineEdit() != nullptr && child->object() == Box()->lineEdit()
               ? 0
               : -1;
  }
  QStringList actionNames() const override {
    return QStringList(showMenuAction()) << QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction()) {
      Box()->showPopup();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* CaptionedBoxFactory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String("QComboBox")) {
    auto* box = qobject_cast<QComboBox*>(object);
    return box != nullptr ? new CaptionedComboBox(box) : nullptr;
  }
  // A window of its own built on a plain widget (the calibration window): Qt would expose it
  // as a filler, which screen readers do not announce as a window.
  if (class_name == QLatin1String("QWidget")) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && widget->isWindow() && !(widget->windowType() == Qt::Popup) &&
        !(widget->windowType() == Qt::ToolTip)) {
      return new QAccessibleWidget(widget, QAccessible::Window);
    }
  }
  return nullptr;
}

// The scroll bars of a text box or list, named after it: the bus lists them as controls of
// their own.
void NameScrollBars(QAbstractScrollArea* area) {
  const QString name = area->accessibleName();
  if (name.isEmpty()) return;
  const std::pair<QScrollBar*, QString> bars[] = {{area->horizontalScrollBar(), T("%1 水平滚动条")},
                                                  {area->verticalScrollBar(), T("%1 垂直滚动条")}};
  for (const auto& [bar, text] : bars) {
    if (bar != nullptr && bar->accessibleName().isEmpty()) bar->setAccessibleName(text.arg(name));
  }
}

}  // namespace

QString NameFromLabel(const QString& label_text) {
  QString name = label_text;
  name.remove('&');
  name = name.trimmed();
  while (name.endsWith(QChar(0xFF1A)) || name.endsWith(':')) name.chop(1);
  return name.trimmed();
}

void NameControlsFromCaptions(QWidget* root) {
  // Asked before Qt's own (later factories first); installing it again adds nothing.
  QAccessible::installFactory(&CaptionedBoxFactory);
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      const QString caption = NameFromLabel(button->text());
      if (button->accessibleName().isEmpty() && !caption.isEmpty())
        button->setAccessibleName(caption);
    }
    PairInLayout(w->layout());
  }
  for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
    NameScrollBars(area);
  }
  // A tab widget's page stack is a pane of its own on the bus: named like its tab widget.
  for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
    auto* stack = tabs->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (stack != nullptr && stack->accessibleName().isEmpty() && !tabs->accessibleName().isEmpty())
      stack->setAccessibleName(tabs->accessibleName());
  }
  // The text part of an editable box is read on its own by screen readers: it carries the
  // box's name too.
  for (QComboBox* box : root->findChildren<QComboBox*>()) {
    // An interface Qt made before the factory was there (a change announced while the window
    // was built) is dropped, so that the next query makes the captioned one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box);
    if (made != nullptr && dynamic_cast<CaptionedComboBox*>(made) == nullptr) {
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    QLineEdit* text = box->lineEdit();
    if (text != nullptr && text->accessibleName().isEmpty() && !box->accessibleName().isEmpty())
      text->setAccessibleName(box->accessibleName());
  }
}

}  // namespace velmax
