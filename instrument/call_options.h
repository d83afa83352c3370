// SPDX-License-Identifier: GPL-3.0-or-later
// The options of a call, named as the command line names them (`--rate` -> "1M"): what
// velmax-cli parses from its words and what the Python module makes of its keywords, read by
// the same readers so that a bad value is refused in the same words. Nothing here parses argv.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "instrument/instrument_link.h"

namespace velmax::instrument {

// Bad usage or a bad value; what() names the option or word and what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CallOptions {
  std::vector<std::string> words;              // the command, its subcommand and its arguments
  std::map<std::string, std::string> options;  // "--rate" -> "1M"
  std::set<std::string> flags;                 // "--json", "--measure"
  bool help = false;
  bool version = false;  // --version
  bool json = false;

  bool Has(const std::string& option) const { return options.count(option) != 0; }
  std::optional<std::string> Value(const std::string& option) const;
};

// The link of --udp ADDR[:PORT] or --serial PATH: exactly one is required. Raises UsageError
// naming the option when it is missing, doubled or its value unusable.
LinkTarget ReadLinkTarget(const CallOptions& line);

// An integer within [minimum, maximum], or UsageError naming `what`.
long long ReadInteger(const std::string& what, const std::string& text, long long minimum,
                      long long maximum);

}  // namespace velmax::instrument
