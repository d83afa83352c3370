// SPDX-License-Identifier: GPL-3.0-or-later
// The little JSON the command line prints: strings escaped, numbers with the digits that read
// back the same float, times in ISO 8601 with the offset, and an object built member by member.
// The keys and the shape of each command's object are held in docs/json.md.
#pragma once

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace velmax::cli {

inline std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;  // UTF-8 passes as it is
    }
  }
  return out + "\"";
}

// A float as 9 significant digits; JSON has no NaN or infinity, so those are null.
inline std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// Local time in ISO 8601 with the offset from UTC: "2026-12-31T09:41:07+01:00".
inline std::string JsonTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string iso = text;
  // strftime's %z is "+0100"; ISO 8601's extended form puts a colon in it.
  if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
  return JsonString(iso);
}

// {"a": 1, "b": "x"}: members in the order they are added.
class JsonObject {
 public:
  JsonObject& Raw(std::string_view key, const std::string& json) {
    text_ += text_.empty() ? "{" : ", ";
    text_ += JsonString(key) + ": " + json;
    return *this;
  }
  JsonObject& Str(std::string_view key, std::string_view value) {
    return Raw(key, JsonString(value));
  }
  JsonObject& Num(std::string_view key, double value) { return Raw(key, JsonNumber(value)); }
  JsonObject& Int(std::string_view key, long long value) { return Raw(key, std::to_string(value)); }
  JsonObject& Bool(std::string_view key, bool value) { return Raw(key, value ? "true" : "false"); }
  JsonObject& Null(std::string_view key) { return Raw(key, "null"); }
  // The outcome of a command that changed something: the code "ok" for programs, and the
  // text the command prints without --json for people (in the chosen language).
  JsonObject& Done(std::string_view text) { return Str("result", "ok").Str("text", text); }
  std::string Text() const { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

}  // namespace velmax::cli
