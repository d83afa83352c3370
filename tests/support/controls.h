// SPDX-License-Identifier: GPL-3.0-or-later
// What the window drivers stand on: a control by its object name and a choice by the text a
// user reads, both failing the test loudly (with what was there) where it is missing.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QObject>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <stdexcept>
#include <string>

namespace velmax::testing {

// Thrown after the failure is recorded, so that nothing runs on a control that is not there;
// GoogleTest reports it as the test's failure.
class MissingControl : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void FailMissing(const std::string& what) {
  ADD_FAILURE() << what;
  throw MissingControl(what);
}

// The control named `name` below `root`.
template <typename T>
T* Control(const QObject* root, const char* name) {
  if (root == nullptr) FailMissing(std::string("no window to find ") + name + " in");
  T* found = root->findChild<T*>(QString::fromUtf8(name));
  if (found == nullptr) FailMissing(std::string("no control ") + name);
  return found;
}

// The index of the item that reads exactly `text`.
inline int ItemIndex(const QComboBox* box, const QString& text) {
  const int index = box->findText(text, Qt::MatchExactly);
  if (index < 0) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    FailMissing(box->objectName().toStdString() + " has no item \"" + text.toStdString() +
                "\"; it has: " + items.join(", ").toStdString());
  }
  return index;
}

// Makes the item that reads `text` current, as a user picking it from the list.
inline void Choose(QComboBox* box, const QString& text) {
  box->setCurrentIndex(ItemIndex(box, text));
}

// The index of the page whose tab reads `title`.
inline int PageIndex(const QTabWidget* tabs, const QString& title) {
  for (int i = 0; i < tabs->count(); ++i) {
    if (tabs->tabText(i) == title) return i;
  }
  QStringList titles;
  for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
  FailMissing(tabs->objectName().toStdString() + " has no page \"" + title.toStdString() +
              "\"; it has: " + titles.join(", ").toStdString());
}

// Shows the page whose tab reads `title`, as a user clicking the tab.
inline void ShowPage(QTabWidget* tabs, const QString& title) {
  tabs->setCurrentIndex(PageIndex(tabs, title));
}

// Shows the page that holds `inside` (the page itself, or a widget on it), whatever its tab
// reads in the current language.
inline void ShowPageOf(QTabWidget* tabs, const QWidget* inside) {
  for (int i = 0; i < tabs->count(); ++i) {
    if (tabs->widget(i) == inside || tabs->widget(i)->isAncestorOf(inside)) {
      tabs->setCurrentIndex(i);
      return;
    }
  }
  FailMissing(tabs->objectName().toStdString() + " has no page holding " +
              inside->objectName().toStdString());
}

// A driver's base: the window (or any widget holding the module's controls) it reaches into.
class Driver {
 public:
  explicit Driver(const QObject* root) : root_(root) {}

 protected:
  template <typename T>
  T* Get(const char* name) const {
    return Control<T>(root_, name);
  }

 private:
  const QObject* root_;
};

}  // namespace velmax::testing
