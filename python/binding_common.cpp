// SPDX-License-Identifier: GPL-3.0-or-later
#include "python/binding_common.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/language.h"

namespace py = pybind11;

namespace velmax::python {

// Turns failed calls into CallError values and Python arguments into text. ThrowUnlessAnswered
// converts an instrument outcome, while TextOf and ProbeTextOf convert arguments and refuse
// unsuitable ones through BadValue. BadValue passes its message through KeywordWords, so a message
// that starts with a command-line option names the Python keyword instead.
const char* ExceptionName(CallError::Kind kind) {
  switch (kind) {
    case CallError::Kind::kNoAnswer:
      return "NoAnswer";
    case CallError::Kind::kRefused:
      return "Refused";
    case CallError::Kind::kLinkNotOpened:
      return "LinkNotOpened";
    case CallError::Kind::kBadValue:
      break;
  }
  return "BadValue";
}

// Only an option at the very start is rewritten: "--timeout: x" becomes "timeout_ms: x", and
// "--print-port" becomes "print_port". The rest of the text is kept as it is.
std::string KeywordWords(const std::string& text) {
  if (text.rfind("--", 0) != 0) return text;
  std::size_t end = 2;
  while (end < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) {
    ++end;
  }
  std::string name = text.substr(2, end - 2);
  std::replace(name.begin(), name.end(), '-', '_');
  static constexpr std::pair<std::string_view, std::string_view> kRenamed[] = {
      {"type", "wave"},    {"vpp", "vpp_mv"},         {"offset", "offset_mv"},
      {"freq", "freq_hz"}, {"timeout", "timeout_ms"}, {"udp", "url"},
      {"serial", "url"},   {"settle", "settle_ms"}};
  // The loop runs on after a match, so no new keyword may equal an option further down the table,
  // or the name would be replaced twice.
  for (const auto& [option, keyword] : kRenamed) {
    if (name == option) name = std::string(keyword);
  }
  return name + text.substr(end);
}

CallError BadValue(const std::string& text) {
  return CallError{CallError::Kind::kBadValue, KeywordWords(text)};
}

void ThrowUnlessAnswered(const instrument::Outcome& outcome, const std::string& what,
                         const std::string& logged) {
  switch (outcome.kind) {
    case instrument::Outcome::Kind::kAnswered:
      return;
    case instrument::Outcome::Kind::kRefused: {
      std::string message = what + ": " + std::string(TrView(instrument::kRefusedWords)) +
                            Tr("，异常码 ") + std::to_string(outcome.exception_code);
      // rfind with position 0 tests for a prefix. Both the source wording and its translation are
      // accepted, as `logged` may be in either; other logged text is left out of the message.
      if (logged.rfind("执行异常", 0) == 0 || logged.rfind(Tr("执行异常"), 0) == 0) {
        message += Tr("（") + logged + Tr("）");
      }
      throw CallError{CallError::Kind::kRefused, message, outcome.exception_code};
    }
    case instrument::Outcome::Kind::kNoAnswer:
      break;
  }
  throw CallError{CallError::Kind::kNoAnswer,
                  what + ": " + std::string(TrView(instrument::kNoAnswerWords))};
}

std::string TextOf(const py::handle& value, const char* name) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  // In Python bool is a subclass of int, so without the first test True would pass as "1". It is
  // refused as a bad value instead.
  if (!py::isinstance<py::bool_>(value) && py::isinstance<py::int_>(value)) {
    return std::to_string(value.cast<long long>());
  }
  throw BadValue(std::string(name) + ": '" + py::str(value).cast<std::string>() +
                 "' is neither text nor a whole number");
}

std::string ProbeTextOf(const py::object& factor, const char* name) {
  if (!py::isinstance<py::bool_>(factor) && py::isinstance<py::float_>(factor)) {
    char text[32];
    // 17 significant digits are enough to read the same double back: 0.1 is written as
    // 0.10000000000000001. The longest result has 24 characters and fits the buffer.
    std::snprintf(text, sizeof text, "%.17g", factor.cast<double>());
    return text;
  }
  return TextOf(factor, name);
}

}  // namespace velmax::python
