// SPDX-License-Identifier: GPL-3.0-or-later
// velmax.open_recording(path): a recording file of velmax-cli record read back as numpy
// arrays, capture by capture.
#pragma once

#include <pybind11/pybind11.h>

namespace velmax::python {

void BindRecording(pybind11::module_& m);

}  // namespace velmax::python
