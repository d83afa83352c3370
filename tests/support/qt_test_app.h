// SPDX-License-Identifier: GPL-3.0-or-later
// One QApplication on the offscreen platform for a widget test executable: include this header
// once in the test file and the environment is registered with GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace velmax::testing {

class QtApp : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtApp);

}  // namespace velmax::testing
