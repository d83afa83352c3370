// SPDX-License-Identifier: GPL-3.0-or-later
// The boot loader's side of a firmware upgrade: the image description gives the size, sectors
// of 128 KB are erased one by one, 512-byte blocks are written into erased sectors only, and
// the end of the transfer hands the image over whole.
#pragma once

#include <cstdint>
#include <vector>

namespace norvane {

class FirmwareReceiver {
 public:
  static constexpr std::uint32_t kMaxImage = 2097152;

  // Modbus exception code for a refused step, 0 when accepted.
  std::uint8_t Describe(std::uint32_t size);
  std::uint8_t Erase(std::uint16_t sector);
  std::uint8_t WriteBlock(std::uint16_t record, const std::uint8_t* bytes, std::uint16_t valid);
  // Ends the transfer; on success the image is in *image.
  std::uint8_t Finish(std::vector<std::uint8_t>* image);
  void Abandon() { active_ = false; }
  bool Active() const { return active_; }

 private:
  bool active_ = false;
  std::vector<std::uint8_t> image_;
  std::vector<bool> erased_;
};

}  // namespace norvane
