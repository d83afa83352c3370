// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the frame-length finder, the way a stream from the instrument
// arrives: FindFrame must never read past n, and what it returns must be a frame it checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "link/modbus_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size heap copy, so that any read beyond size is caught by ASan.
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);
  if (size) bytes[0] = 0x01;  // the parser calls FindFrame only on a slave-1 byte

  // Cut the input as the stream scan would: frame after frame while lengths come back.
  std::size_t at = 0;
  while (at < size) {
    const int length = velmax::FindFrame(bytes.get() + at, size - at);
    if (length <= 0) break;
    if (static_cast<std::size_t>(length) > size - at) std::abort();
    if (!velmax::CrcOk(bytes.get() + at, static_cast<std::size_t>(length))) std::abort();
    at += static_cast<std::size_t>(length);
    if (at < size) bytes[at] = 0x01;
  }
  return 0;
}
