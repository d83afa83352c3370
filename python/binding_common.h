// SPDX-License-Identifier: GPL-3.0-or-later
// What every binding of the module shares: the error a call raises (CallError, raised as the
// module's exception of its kind by the translator BindErrors registers), the keyword's name
// in a reader's refusal, an exchange's outcome as an error, and the probe keywords' reader.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "instrument/instrument_calls.h"

namespace velmax::python {

constexpr const char* kModuleName = "velmax._velmax";

// An error of a call, raised as the module's exception of its kind.
struct CallError {
  enum class Kind { kNoAnswer, kRefused, kLinkNotOpened, kBadValue };
  Kind kind;
  std::string message;
  int code = 0;  // kRefused: the exception code
};

// The module's exception of `kind`: "NoAnswer", "Refused", ...
const char* ExceptionName(CallError::Kind kind);

// The command line names a value by its option ("--trigger-level: ..."); here it is the
// keyword argument ("trigger_level: ..."), which for a few options has its unit in its name.
std::string KeywordWords(const std::string& text);

// A reader's refusal (or any message naming a keyword) as BadValue.
CallError BadValue(const std::string& text);

// How the exchange of `what` ended, thrown as NoAnswer or Refused unless it was answered.
// `logged`: the window's last log line of it, quoted after a refusal when it is the
// refusal's own ("执行异常 0x86").
void ThrowUnlessAnswered(const instrument::Outcome& outcome, const std::string& what,
                         const std::string& logged = {});

// A keyword value that may be given as text or as a whole number.
std::string TextOf(const pybind11::handle& value, const char* name);

// A probe factor as the command line's option takes it: 10, 2.5 or "x10".
std::string ProbeTextOf(const pybind11::object& factor, const char* name);

}  // namespace velmax::python
