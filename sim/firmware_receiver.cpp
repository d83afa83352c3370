// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/firmware_receiver.h"

#include <algorithm>

#include "link/register_map.h"

namespace norvane {
namespace {

constexpr std::uint8_t kIllegalValue = 0x03;
constexpr std::uint8_t kDeviceFailure = 0x04;
constexpr std::uint32_t kSector = velmax::reg::kSectorBytes;
constexpr std::uint32_t kBlock = velmax::reg::kFirmwareBlockBytes;

}  // namespace

std::uint8_t FirmwareReceiver::Describe(std::uint32_t size) {
  if (size > kMaxImage) return kIllegalValue;
  image_.assign(size, 0xFF);
  erased_.assign((size + kSector - 1) / kSector, false);
  active_ = true;
  return 0;
}

std::uint8_t FirmwareReceiver::Erase(std::uint16_t sector) {
  if (!active_) return kDeviceFailure;
  if (sector >= erased_.size()) return kIllegalValue;
  erased_[sector] = true;
  const std::size_t from = static_cast<std::size_t>(sector) * kSector;
  std::fill(image_.begin() + from,
            image_.begin() + std::min<std::size_t>(from + kSector, image_.size()), 0xFF);
  return 0;
}

std::uint8_t FirmwareReceiver::WriteBlock(std::uint16_t record, const std::uint8_t* bytes,
                                          std::uint16_t valid) {
  if (!active_) return kDeviceFailure;
  const std::size_t from = static_cast<std::size_t>(record) * kBlock;
  if (valid > kBlock || from + valid > image_.size()) return kIllegalValue;
  for (std::size_t at = from; at < from + valid; at += kSector - at % kSector) {
    if (!erased_[at / kSector]) return kDeviceFailure;  // flash must be erased before writing
  }
  std::copy(bytes, bytes + valid, image_.begin() + from);
  return 0;
}

std::uint8_t FirmwareReceiver::Finish(std::vector<std::uint8_t>* image) {
  if (!active_) return kDeviceFailure;
  active_ = false;
  *image = image_;
  return 0;
}

}  // namespace norvane
