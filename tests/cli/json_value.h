// SPDX-License-Identifier: GPL-3.0-or-later
// A strict reader of the JSON the command line prints (RFC 8259 without surrogate escapes):
// a text that is not one whole JSON value fails to parse.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmax::testing {

// Turns a JSON text into a tree of values by recursive descent, so a test can look up fields of
// it. Parse runs a reader over the text; Value picks the form from the next character and calls
// itself for array items and object members. The helpers share one position in the text and move
// it past what they accept. After a false return the position and the partly filled value mean
// nothing, and Parse drops both.
struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // Null when the key is absent, and also when this value is not an object, since its map is then
  // empty. The pointer refers into this value and lasts no longer than it.
  const JsonValue* Get(const std::string& key) const {
    const auto found = members.find(key);
    return found == members.end() ? nullptr : &found->second;
  }
};

class JsonReader {
 public:
  // The value of the whole text, or nothing when it is not exactly one JSON value.
  static std::optional<JsonValue> Parse(const std::string& text) {
    JsonReader reader(text);
    JsonValue value;
    if (!reader.Value(&value)) return std::nullopt;
    reader.Space();
    // Anything but white space after the value fails the parse: "1 2" stops at position 2 of 3.
    if (reader.at_ != text.size()) return std::nullopt;
    return value;
  }

 private:
  explicit JsonReader(const std::string& text) : s_(text) {}

  void Space() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r')) {
      ++at_;
    }
  }
  bool Literal(const char* word) {
    const std::string w(word);
    // Near the end of the text compare sees fewer characters than the word has, so a cut-off "tru"
    // simply does not match.
    if (s_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  bool String(std::string* out) {
    if (at_ >= s_.size() || s_[at_] != '"') return false;
    ++at_;
    while (at_ < s_.size() && s_[at_] != '"') {
      const char c = s_[at_++];
      // Without the cast, bytes of 0x80 and above would be negative where char is signed, and
      // UTF-8 text would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case '"':
          *out += '"';
          break;
        case '\\':
          *out += '\\';
          break;
        case '/':
          *out += '/';
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          if (at_ + 4 > s_.size()) return false;
          const long code = std::strtol(s_.substr(at_, 4).c_str(), nullptr, 16);
          at_ += 4;
          if (code >= 0x80) return false;  // the command line escapes control bytes only
          *out += static_cast<char>(code);
          break;
        }
        default:
          return false;
      }
    }
    if (at_ >= s_.size()) return false;
    ++at_;
    return true;
  }
  bool Number(double* out) {
    const std::size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    if (at_ >= s_.size() || s_[at_] < '0' || s_[at_] > '9') return false;
    while (at_ < s_.size() &&
           ((s_[at_] >= '0' && s_[at_] <= '9') || s_[at_] == '.' || s_[at_] == 'e' ||
            s_[at_] == 'E' || s_[at_] == '+' || s_[at_] == '-')) {
      ++at_;
    }
    char* end = nullptr;
    const std::string number = s_.substr(start, at_ - start);
    *out = std::strtod(number.c_str(), &end);
    // The loop gathers characters loosely and strtod must then use them all: "1-2" is gathered
    // whole, but strtod stops at the "-", so it fails.
    return end == number.c_str() + number.size();
  }
  bool Value(JsonValue* v) {
    Space();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') {
      v->kind = JsonValue::Kind::kObject;
      ++at_;
      Space();
      // The empty object is taken here because the loop demands a key each time round, which also
      // refuses a comma before the closing brace.
      if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
      while (true) {
        Space();
        std::string key;
        if (!String(&key)) return false;
        Space();
        if (at_ >= s_.size() || s_[at_++] != ':') return false;
        JsonValue member;
        if (!Value(&member)) return false;
        // A repeated key overwrites the earlier member, so the last one wins.
        v->members[key] = member;
        Space();
        if (at_ >= s_.size()) return false;
        if (s_[at_] == '}') return ++at_, true;
        if (s_[at_++] != ',') return false;
      }
    }
    if (c == '[') {
      v->kind = JsonValue::Kind::kArray;
      ++at_;
      Space();
      if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
      while (true) {
        JsonValue item;
        if (!Value(&item)) return false;
        v->items.push_back(item);
        Space();
        if (at_ >= s_.size()) return false;
        if (s_[at_] == ']') return ++at_, true;
        if (s_[at_++] != ',') return false;
      }
    }
    if (c == '"') {
      v->kind = JsonValue::Kind::kString;
      return String(&v->text);
    }
    if (Literal("true")) {
      v->kind = JsonValue::Kind::kBool;
      v->boolean = true;
      return true;
    }
    if (Literal("false")) {
      v->kind = JsonValue::Kind::kBool;
      return true;
    }
    // The kind is already kNull in a fresh JsonValue.
    if (Literal("null")) return true;
    v->kind = JsonValue::Kind::kNumber;
    return Number(&v->number);
  }

  // A reference, so the text must outlive the reader; Parse keeps its reader local.
  const std::string& s_;
  std::size_t at_ = 0;
};

}  // namespace velmax::testing
