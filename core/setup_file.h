// SPDX-License-Identifier: GPL-3.0-or-later
// The setup file: what the window's controls were set to, one `key = value` line each under
// the first line "# Velmax setup". Every value is an integer (an item index, a level, 0 or 1)
// checked against its key's range, so that a file can never put into a control what a person
// could not. A key missing from a file leaves its control as it is: files written before a
// key existed still open. New controls join by adding a row to the key table.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmax {

struct SetupKey {
  std::string_view name;
  int minimum;
  int maximum;
};

// Every key a setup may hold, in the order a setup file lists them.
std::vector<SetupKey> SetupKeys();

class SetupValues {
 public:
  // Stores `value` under a known key; false (and nothing stored) for an unknown key or a value
  // outside the key's range.
  bool Set(std::string_view key, int value);
  std::optional<int> Get(std::string_view key) const;
  bool Empty() const { return values_.empty(); }
  bool operator==(const SetupValues& other) const { return values_ == other.values_; }

 private:
  std::map<std::string, int, std::less<>> values_;
};

// The file text: the first line, then the stored keys in the key table's order.
std::string SetupText(const SetupValues& setup);

// Reads a setup file into `setup`. Returns an empty string on success, else what is wrong and
// where (the line and its key); on failure `setup` is left empty, so nothing of the file is
// applied.
std::string ParseSetup(std::string_view text, SetupValues& setup);

}  // namespace velmax
