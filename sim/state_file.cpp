// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/state_file.h"

#include <cstdio>
#include <sstream>

namespace norvane {
namespace {

constexpr char kHeader[] = "norvane-sim state 1";

template <std::size_t N>
void AppendWords(std::string* text, const char* name, const std::array<std::uint16_t, N>& words) {
  *text += name;
  for (const std::uint16_t word : words) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " %04X", word);
    *text += hex;
  }
  *text += '\n';
}

// "name w1 w2 ... wN" with exactly N words of 1 to 4 hexadecimal digits.
template <std::size_t N>
bool ParseWords(const std::string& line, const char* name, std::array<std::uint16_t, N>* words,
                std::string* error) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word != name) {
    *error = std::string("expected the line \"") + name + " ...\"";
    return false;
  }
  std::size_t count = 0;
  while (in >> word) {
    if (count == N || word.empty() || word.size() > 4 ||
        word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      *error = std::string("line \"") + name + "\" must hold " + std::to_string(N) +
               " hexadecimal 16-bit words";
      return false;
    }
    (*words)[count++] = static_cast<std::uint16_t>(std::stoul(word, nullptr, 16));
  }
  if (count != N) {
    *error = std::string("line \"") + name + "\" must hold " + std::to_string(N) +
             " hexadecimal 16-bit words";
    return false;
  }
  return true;
}

}  // namespace

std::string FormatState(const PersistentState& state) {
  std::string text = std::string(kHeader) + "\n";
  AppendWords(&text, "calib", state.calib);
  AppendWords(&text, "network", state.network);
  return text;
}

bool ParseState(const std::string& text, PersistentState* state, std::string* error) {
  std::istringstream in(text);
  std::string header, calib, network, rest;
  std::getline(in, header);
  if (header != kHeader) {
    *error = std::string("the first line must be \"") + kHeader + "\"";
    return false;
  }
  std::getline(in, calib);
  std::getline(in, network);
  PersistentState parsed;
  if (!ParseWords(calib, "calib", &parsed.calib, error)) return false;
  if (!ParseWords(network, "network", &parsed.network, error)) return false;
  while (std::getline(in, rest)) {
    if (rest.find_first_not_of(" \t\r") != std::string::npos) {
      *error = "unexpected text after the network line";
      return false;
    }
  }
  *state = parsed;
  return true;
}

}  // namespace norvane
