// SPDX-License-Identifier: GPL-3.0-or-later
// The D-lines as a user works them: per line its input state, its output box, its coil
// button and the coil's state. The one place that knows their object names.
#pragma once

#include <QCheckBox>
#include <QToolButton>
#include <string>

#include "support/controls.h"
#include "widgets/shape_indicator.h"

namespace velmax::testing {

class DioDriver : public Driver {
 public:
  using Driver::Driver;

  ShapeIndicator* InputState(int line) const { return Get<ShapeIndicator>(Name("ShapeX", line)); }
  QCheckBox* OutputBox(int line) const { return Get<QCheckBox>(Name("CheckBoxD", line)); }
  QToolButton* CoilButton(int line) const { return Get<QToolButton>(Name("SpeedButtonY", line)); }
  ShapeIndicator* CoilState(int line) const { return Get<ShapeIndicator>(Name("ShapeY", line)); }

 private:
  static const char* Name(const char* prefix, int line) {
    static thread_local std::string name;
    name = prefix + std::to_string(line);
    return name.c_str();
  }
};

inline DioDriver Dio(const QObject* root) { return DioDriver(root); }

}  // namespace velmax::testing
