// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/math_trace.h"

namespace velmax {

// Combines two channels sample by sample into the caller's vector and builds the unit text that
// goes with the result.
void ComputeMathTrace(MathOperation operation, const float* ch1, const float* ch2,
                      std::size_t count, std::vector<float>& out) {
  // A missing channel acts like Off, and clearing keeps an earlier trace from staying in out.
  if (operation == MathOperation::Off || ch1 == nullptr || ch2 == nullptr) {
    out.clear();
    return;
  }
  out.resize(count);
  switch (operation) {
    case MathOperation::Sum:
      for (std::size_t i = 0; i < count; ++i) out[i] = ch1[i] + ch2[i];
      break;
    case MathOperation::Difference:
      for (std::size_t i = 0; i < count; ++i) out[i] = ch1[i] - ch2[i];
      break;
    case MathOperation::Product:
      for (std::size_t i = 0; i < count; ++i) out[i] = ch1[i] * ch2[i];
      break;
    case MathOperation::Off:
      break;
  }
}

std::string MathUnit(MathOperation operation, std::string_view ch1_unit,
                     std::string_view ch2_unit) {
  const std::string a(ch1_unit);
  const std::string b(ch2_unit);
  // Units are compared as text and never converted, so "V" and "mV" give "V·mV".
  if (operation == MathOperation::Product) return a == b ? a + "²" : a + "·" + b;
  return a == b ? a : a + "/" + b;
}

}  // namespace velmax
