// SPDX-License-Identifier: GPL-3.0-or-later
// A scope module on a tab of its own over a recording engine, with lookups by object name.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>

#include "scope/scope_module.h"
#include "support/fake_engine_commands.h"
#include "support/pump_events.h"
#include "support/qt_test_app.h"
#include "support/scope_driver.h"

namespace velmax::testing {

class ScopeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    tab.resize(1400, 800);
    // The main window's start-up order.
    scope.SetStartupHeightState();
    scope.LoadStartupTraces();
    scope.SelectFirstRanges();
    engine.posts.clear();
    engine.pending.reset();
  }

  template <typename T>
  T* Find(const char* name) {
    T* w = tab.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // The module's controls as a user works them.
  ScopeDriver Scope() const { return ScopeDriver(&tab); }
  // Runs the event loop until `done` holds, for at most `deadline_ms`.
  bool PumpUntil(const std::function<bool()>& done, int deadline_ms = 5000) {
    return ::velmax::testing::PumpUntil(done, deadline_ms);
  }

  FakeEngineCommands engine;
  QWidget tab;
  qint64 now_ms = 100000;  // the module's clock, moved by the test
  ScopeModule scope{engine, &tab, [this] { return now_ms; }};
};

}  // namespace velmax::testing
