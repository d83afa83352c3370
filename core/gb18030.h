// SPDX-License-Identifier: GPL-3.0-or-later
// The one GB18030 codec of the program: the instrument's 8-bit text (Lua text, printed text,
// serial text) and the Windows program's settings files are in this code page, a superset of
// GBK and GB2312. Tables only, no state: callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmax {

// Bytes that start no character become U+FFFD, one per byte, and decoding goes on after it.
std::string Gb18030ToUtf8(const std::uint8_t* bytes, std::size_t n);
inline std::string Gb18030ToUtf8(const std::string& bytes) {
  return Gb18030ToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
// Every code point has a GB18030 code; malformed UTF-8 becomes '?', one per byte.
std::string Utf8ToGb18030(const std::string& utf8);
// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool IsValidUtf8(const std::uint8_t* bytes, std::size_t n);

}  // namespace velmax
