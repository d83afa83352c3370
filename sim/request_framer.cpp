// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/request_framer.h"

#include "sim/registers.h"
#include "sim/wire_format.h"

namespace norvane {
namespace {

// Cuts a byte stream into request frames and finds its place again after noise. Append buffers
// arriving bytes, and Next takes out one frame per call, so a caller repeats it until it returns
// false. Next relies on Measure, which gives a frame's length, 0 for a beginning that needs more
// bytes, or -1 for bytes that cannot start a frame.
constexpr std::size_t kLongestRequest = 2048 + 16;

// A frame whose length is known from its header: intact, or not a frame at all.
long Fixed(const std::uint8_t* bytes, std::size_t n, std::size_t length) {
  // Refused at once, so that a false header does not hold up the stream waiting for a huge frame.
  if (length > kLongestRequest) return -1;
  if (n < length) return 0;
  return CrcIntact(bytes, length) ? static_cast<long>(length) : -1;
}

}  // namespace

long MeasureLuaTextFrame(const std::uint8_t* bytes, std::size_t n) {
  if (n < 4) return 0;
  // The header gives the length only to a multiple of 256, so up to 256 candidate lengths are
  // tried: bytes 1 and 0 give 263 to 518.
  const std::size_t base =
      (static_cast<std::size_t>(bytes[2]) << 8) | (static_cast<std::size_t>(bytes[3]) << 16);
  const std::size_t shortest = base + 7;
  const std::size_t longest = base + 255 + 7;
  if (shortest > kLongestRequest) return -1;
  for (std::size_t length = shortest; length <= longest && length <= n; ++length) {
    if (bytes[length - 3] == 0x00 && CrcIntact(bytes, length)) return static_cast<long>(length);
  }
  return n >= longest ? -1 : 0;
}

long RequestFramer::Measure() const {
  const std::uint8_t* b = buffer_.data();
  const std::size_t n = buffer_.size();
  if (n < 2) return 0;
  if (b[0] != regs::kSlaveAddress) return -1;
  switch (b[1]) {
    case 0x01:  // read coils
    case 0x02:  // read discrete inputs
    case regs::kFnReadHolding:
    case 0x04:  // read input registers
    case 0x05:  // write single coil
    case regs::kFnWriteSingle:
      return Fixed(b, n, 8);
    case regs::kFnWriteCoils:
    case regs::kFnWriteMultiple: {
      if (n < 7) return 0;
      const std::size_t count = Be16(b + 4);
      // Ten registers make 20 data bytes, ten coils make 2.
      const std::size_t data = b[1] == regs::kFnWriteMultiple ? 2 * count : (count + 7) / 8;
      return Fixed(b, n, 9 + data);
    }
    case regs::kFnLuaProgramBlock:
      if (n < 14) return 0;
      return Fixed(b, n, 16 + static_cast<std::size_t>(Be32(b + 10)));
    case regs::kFnLuaCommand:
      return MeasureLuaTextFrame(b, n);
    case regs::kFnFirmwareBlock:
      return Fixed(b, n, 12 + regs::kFirmwareBlockBytes);
    default:
      return -1;
  }
}

void RequestFramer::Append(const std::uint8_t* bytes, std::size_t n, std::uint64_t now_ms) {
  if (!buffer_.empty() && now_ms - last_byte_ms_ > kGapLimitMs) buffer_.clear();
  buffer_.insert(buffer_.end(), bytes, bytes + n);
  if (buffer_.size() > kMaxBuffered) {
    buffer_.erase(buffer_.begin(), buffer_.end() - kMaxBuffered);
  }
  last_byte_ms_ = now_ms;
}

bool RequestFramer::Next(std::vector<std::uint8_t>* frame, std::uint64_t now_ms) {
  while (!buffer_.empty()) {
    const long length = Measure();
    if (length > 0) {
      frame->assign(buffer_.begin(), buffer_.begin() + length);
      buffer_.erase(buffer_.begin(), buffer_.begin() + length);
      return true;
    }
    if (length == 0) {
      // An unfinished frame is discarded once the silence exceeds the limit.
      if (now_ms - last_byte_ms_ > kGapLimitMs) buffer_.clear();
      return false;
    }
    // Drops a single byte, not the whole buffer, since a real frame may begin at the next one.
    buffer_.erase(buffer_.begin());
  }
  return false;
}

}  // namespace norvane
