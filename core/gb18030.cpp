// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/gb18030.h"

#include <algorithm>
#include <cstdint>

namespace velmax {
namespace {

struct FourByteRange {
  std::uint32_t index;  // linear index of the first four-byte code of the run
  std::uint32_t code_point;
};
struct TwoByteReverse {
  std::uint16_t code_point;
  std::uint16_t index;  // into kTwoByte
};

#include "core/gb18030_table.inc"

constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::uint32_t kTrailsPerLead = 190;          // 0x40-0x7E, 0x80-0xFE
constexpr std::uint32_t kBmpFourByteEnd = 39420;       // 0x8431A530 and on is not assigned
constexpr std::uint32_t kSupplementaryStart = 189000;  // index of 0x90308130 = U+10000

bool InRange(std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; }

void PutUtf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code point of a four-byte code's linear index, or the replacement.
std::uint32_t FourByteCodePoint(std::uint32_t index) {
  if (index >= kSupplementaryStart) {
    const std::uint32_t cp = 0x10000 + (index - kSupplementaryStart);
    return cp <= 0x10FFFF ? cp : kReplacement;
  }
  if (index >= kBmpFourByteEnd) return kReplacement;
  const auto* end = kFourByteRanges + sizeof kFourByteRanges / sizeof kFourByteRanges[0];
  const auto* run =
      std::upper_bound(kFourByteRanges, end, index,
                       [](std::uint32_t i, const FourByteRange& r) { return i < r.index; });
  if (run == kFourByteRanges) return kReplacement;
  --run;
  return run->code_point + (index - run->index);
}

// Decodes one UTF-8 sequence at bytes[*at]; advances *at. Returns false for a malformed one
// (then *at has moved by one byte).
bool NextUtf8(const std::uint8_t* bytes, std::size_t n, std::size_t* at, std::uint32_t* cp) {
  const std::uint8_t b = bytes[*at];
  std::size_t extra = 0;
  std::uint32_t value = 0;
  std::uint32_t least = 0;
  if (b < 0x80) {
    *cp = b;
    ++*at;
    return true;
  } else if (InRange(b, 0xC2, 0xDF)) {
    extra = 1, value = b & 0x1F, least = 0x80;
  } else if (InRange(b, 0xE0, 0xEF)) {
    extra = 2, value = b & 0x0F, least = 0x800;
  } else if (InRange(b, 0xF0, 0xF4)) {
    extra = 3, value = b & 0x07, least = 0x10000;
  } else {
    ++*at;
    return false;
  }
  if (*at + extra >= n) {
    ++*at;
    return false;
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    const std::uint8_t c = bytes[*at + i];
    if ((c & 0xC0) != 0x80) {
      ++*at;
      return false;
    }
    value = (value << 6) | (c & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++*at;
    return false;
  }
  *at += extra + 1;
  *cp = value;
  return true;
}

void PutFourByte(std::uint32_t index, std::string& out) {
  const std::uint8_t b4 = static_cast<std::uint8_t>(0x30 + index % 10);
  index /= 10;
  const std::uint8_t b3 = static_cast<std::uint8_t>(0x81 + index % 126);
  index /= 126;
  const std::uint8_t b2 = static_cast<std::uint8_t>(0x30 + index % 10);
  index /= 10;
  const std::uint8_t b1 = static_cast<std::uint8_t>(0x81 + index);
  out += static_cast<char>(b1);
  out += static_cast<char>(b2);
  out += static_cast<char>(b3);
  out += static_cast<char>(b4);
}

void PutGb18030(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  if (cp >= 0x10000) {
    PutFourByte(kSupplementaryStart + (cp - 0x10000), out);
    return;
  }
  const auto* rend = kTwoByteReverse + sizeof kTwoByteReverse / sizeof kTwoByteReverse[0];
  const auto* hit =
      std::lower_bound(kTwoByteReverse, rend, cp,
                       [](const TwoByteReverse& r, std::uint32_t c) { return r.code_point < c; });
  if (hit != rend && hit->code_point == cp) {
    const std::uint32_t lead = hit->index / kTrailsPerLead;
    const std::uint32_t trail = hit->index % kTrailsPerLead;
    out += static_cast<char>(0x81 + lead);
    out += static_cast<char>(trail < 0x3F ? 0x40 + trail : 0x41 + trail);
    return;
  }
  // Four-byte code: the run whose code points hold cp.
  const auto* end = kFourByteRanges + sizeof kFourByteRanges / sizeof kFourByteRanges[0];
  for (const auto* run = end; run != kFourByteRanges;) {
    --run;
    if (run->code_point <= cp) {
      const std::uint32_t next = run + 1 != end ? (run + 1)->index : kBmpFourByteEnd;
      const std::uint32_t index = run->index + (cp - run->code_point);
      if (index < next) {
        PutFourByte(index, out);
        return;
      }
      break;
    }
  }
  out += '?';
}

}  // namespace

std::string Gb18030ToUtf8(const std::uint8_t* bytes, std::size_t n) {
  std::string out;
  out.reserve(n + n / 2);
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b1 = bytes[i];
    if (b1 < 0x80) {
      out += static_cast<char>(b1);
      ++i;
      continue;
    }
    std::uint32_t cp = kReplacement;
    std::size_t used = 1;
    if (InRange(b1, 0x81, 0xFE) && i + 1 < n) {
      const std::uint8_t b2 = bytes[i + 1];
      if (InRange(b2, 0x40, 0x7E) || InRange(b2, 0x80, 0xFE)) {
        const std::uint32_t trail = b2 < 0x7F ? b2 - 0x40u : b2 - 0x41u;
        cp = kTwoByte[(b1 - 0x81u) * kTrailsPerLead + trail];
        used = 2;
      } else if (InRange(b2, 0x30, 0x39) && i + 3 < n && InRange(bytes[i + 2], 0x81, 0xFE) &&
                 InRange(bytes[i + 3], 0x30, 0x39)) {
        const std::uint32_t index =
            (((b1 - 0x81u) * 10 + (b2 - 0x30u)) * 126 + (bytes[i + 2] - 0x81u)) * 10 +
            (bytes[i + 3] - 0x30u);
        cp = FourByteCodePoint(index);
        used = 4;
      }
    }
    PutUtf8(cp, out);
    i += used;
  }
  return out;
}

std::string Utf8ToGb18030(const std::string& utf8) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  std::string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::uint32_t cp = 0;
    if (NextUtf8(bytes, utf8.size(), &at, &cp)) {
      PutGb18030(cp, out);
    } else {
      out += '?';
    }
  }
  return out;
}

bool IsValidUtf8(const std::uint8_t* bytes, std::size_t n) {
  std::size_t at = 0;
  if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) at = 3;
  while (at < n) {
    std::uint32_t cp = 0;
    if (!NextUtf8(bytes, n, &at, &cp)) return false;
  }
  return true;
}

}  // namespace velmax
