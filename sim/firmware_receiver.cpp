// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/firmware_receiver.h"

#include <algorithm>

#include "sim/registers.h"

namespace norvane {
namespace {

constexpr std::uint8_t kIllegalValue = 0x03;
constexpr std::uint8_t kDeviceFailure = 0x04;
constexpr std::uint32_t kSector = regs::kSectorBytes;
constexpr std::uint32_t kBlock = regs::kFirmwareBlockBytes;
// The fixed words of the description: the image goes to flash address 0x08020000.
constexpr std::uint16_t kDescriptionWords[3] = {0x0000, 0x0802, 0x0000};

}  // namespace

void FirmwareReceiver::EnterBootLoader() {
  Abandon();
  boot_loader_ = true;
}

void FirmwareReceiver::Abandon() {
  boot_loader_ = false;
  active_ = false;
}

std::uint8_t FirmwareReceiver::Describe(const std::uint16_t* words) {
  if (!boot_loader_) return kDeviceFailure;  // the application does not take an image
  const std::uint32_t size = static_cast<std::uint32_t>(words[3]) << 16 | words[4];
  if (!std::equal(kDescriptionWords, kDescriptionWords + 3, words) || size == 0 ||
      size > kMaxImage) {
    active_ = false;
    return kIllegalValue;
  }
  image_.assign(size, 0xFF);
  erased_.assign((size + kSector - 1) / kSector, false);
  written_.assign((size + kBlock - 1) / kBlock, false);
  active_ = true;
  return 0;
}

std::uint8_t FirmwareReceiver::Erase(std::uint16_t sector) {
  if (!active_) return kDeviceFailure;
  if (sector >= erased_.size()) return kIllegalValue;
  erased_[sector] = true;
  const std::size_t from = static_cast<std::size_t>(sector) * kSector;
  const std::size_t to = std::min<std::size_t>(from + kSector, image_.size());
  std::fill(image_.begin() + from, image_.begin() + to, 0xFF);
  // Blocks in the erased sector must be written again.
  for (std::size_t block = from / kBlock; block < written_.size() && block * kBlock < to; ++block) {
    written_[block] = false;
  }
  return 0;
}

std::uint8_t FirmwareReceiver::WriteBlock(std::uint16_t record, const std::uint8_t* bytes,
                                          std::uint16_t valid) {
  if (!active_) return kDeviceFailure;
  const std::size_t from = static_cast<std::size_t>(record) * kBlock;
  if (from > image_.size()) return kIllegalValue;
  // Every block but the last is full; the last (record size / 512) holds the rest, which is
  // nothing when the size is a multiple of 512.
  const std::size_t expected = std::min<std::size_t>(kBlock, image_.size() - from);
  if (valid != expected) return kIllegalValue;
  for (std::size_t at = from; at < from + valid; at += kSector - at % kSector) {
    if (!erased_[at / kSector]) return kDeviceFailure;  // flash must be erased before writing
  }
  std::copy(bytes, bytes + valid, image_.begin() + from);
  if (valid > 0) written_[record] = true;
  return 0;
}

std::uint8_t FirmwareReceiver::Finish(std::vector<std::uint8_t>* image) {
  if (!active_) return kDeviceFailure;
  if (std::find(written_.begin(), written_.end(), false) != written_.end()) {
    return kDeviceFailure;  // a block is missing: the image would not start
  }
  active_ = false;
  *image = image_;
  return 0;
}

}  // namespace norvane
