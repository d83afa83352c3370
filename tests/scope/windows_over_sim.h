// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the scope's end-to-end tests: the real windows on UDP to 127.0.0.1, their
// controls by name and the traces Chart1 drew.
#pragma once

#include <vector>

#include "scope/scope_module.h"
#include "shell/link_fixture.h"

namespace velmax::testing {

class WindowsOverSim : public LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
  }
  // The drawn trace of a series, as samples.
  std::vector<float> Trace(int series) {
    ChartView& chart = form1_->Scope().Chart1();
    std::vector<float> levels;
    for (int i = 0; i < chart.PointCount(series); ++i) {
      levels.push_back(static_cast<float>(chart.Point(series, i).y()));
    }
    return levels;
  }
};

}  // namespace velmax::testing
