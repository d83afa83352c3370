// SPDX-License-Identifier: GPL-3.0-or-later
#include "lua/print_line_state.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace velmax {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

PrintEffect PrintLineState::Take(const char* bytes, std::size_t size) {
  const std::size_t n = std::min(size, kBufferBytes);
  if (n == 0) return {};
  const char last = bytes[n - 1];
  std::size_t kept = n;
  if (last == kLf) {
    --kept;
    if (kept > 0 && bytes[kept - 1] == kCr) --kept;
  }
  // The text runs to the first 00 byte. A final CR is left out of what is shown: the state
  // below carries it, and the console would take it for a line break of its own.
  const char* nul = static_cast<const char*>(std::memchr(bytes, 0, kept));
  std::size_t text_end = nul != nullptr ? static_cast<std::size_t>(nul - bytes) : kept;
  if (last == kCr && text_end == kept && text_end > 0) --text_end;
  auto text_from = [&](std::size_t from) {
    return from < text_end
               ? FromCodePage(QByteArray(bytes + from, static_cast<int>(text_end - from)))
               : QString();
  };

  PrintEffect effect;
  switch (state_) {
    case kLineOpen:
      if (kept == 0 || bytes[0] != kCr) {
        effect = {PrintEffect::Kind::kAppend, text_from(0)};
      } else if (n > 2) {
        // The CR and the byte after it (normally LF) close the open line.
        effect = {PrintEffect::Kind::kNewLine, text_from(2)};
      }
      break;
    case kAfterCr:
      if (bytes[0] == kLf) {
        if (n > 1) effect = {PrintEffect::Kind::kNewLine, text_from(1)};
      } else if (bytes[0] != kCr) {
        // Text that does not complete the CR LF pair is shown on a line of its own rather than
        // dropped.
        effect = {PrintEffect::Kind::kNewLine, text_from(0)};
      } else if (n > 2) {
        effect = {PrintEffect::Kind::kNewLine, text_from(2)};
      }
      break;
    case kLineClosed:
      effect = {PrintEffect::Kind::kNewLine, text_from(0)};
      break;
  }
  state_ = last == kLf ? kLineClosed : last == kCr ? kAfterCr : kLineOpen;
  return effect;
}

}  // namespace velmax
