// SPDX-License-Identifier: GPL-3.0-or-later
// Received frame bytes not yet parsed. The engine thread alone appends and parses them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmax {

class RxBuffer {
 public:
  static constexpr std::size_t kCapacity = 16384;

  // Appends what fits; a byte that would take RxLength past the capacity is dropped.
  void Append(const std::uint8_t* bytes, std::size_t n) {
    const std::size_t room = kCapacity - static_cast<std::size_t>(RxLength);
    const std::size_t take = n < room ? n : room;
    if (take > 0) std::memcpy(bytes_.data() + RxLength, bytes, take);
    RxLength += static_cast<int>(take);
  }
  std::uint8_t* Data() { return bytes_.data(); }
  const std::uint8_t* Data() const { return bytes_.data(); }
  // Moves the bytes after the first `consumed` to the start.
  void Consume(std::size_t consumed) {
    if (consumed >= static_cast<std::size_t>(RxLength)) {
      RxLength = 0;
      return;
    }
    std::memmove(bytes_.data(), bytes_.data() + consumed, RxLength - consumed);
    RxLength -= static_cast<int>(consumed);
  }

  int RxLength = 0;  // 0..kCapacity

 private:
  std::array<std::uint8_t, kCapacity> bytes_{};
};

}  // namespace velmax
