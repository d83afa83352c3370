// SPDX-License-Identifier: GPL-3.0-or-later
// The GB18030 codec on any bytes: decoding never reads past the input and yields valid UTF-8;
// encoding what was decoded and decoding it again gives the same text.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/gb18030.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exact-size copy, so that any read beyond the input is caught.
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size ? size : 1]);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = data[i];
  const std::string text = velmax::Gb18030ToUtf8(bytes.get(), size);
  if (!velmax::IsValidUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {
    std::abort();
  }
  const std::string again = velmax::Gb18030ToUtf8(velmax::Utf8ToGb18030(text));
  if (again != text) std::abort();
  // And UTF-8 input, well-formed or not, always encodes.
  const std::string encoded =
      velmax::Utf8ToGb18030(std::string(reinterpret_cast<const char*>(data), size));
  if (encoded.size() > 4 * size) std::abort();
  return 0;
}
