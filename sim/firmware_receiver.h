// SPDX-License-Identifier: GPL-3.0-or-later
// The boot loader's side of a firmware upgrade, as strict as the instrument's: the image
// description is taken only in the boot loader and only with the words that describe an image
// this flash can hold; sectors of 128 KB are erased one by one; each 512-byte block must carry
// exactly the bytes of the image that belong to its record and goes into erased flash only; the
// end of the transfer is refused while a block of the image is missing.
#pragma once

#include <cstdint>
#include <vector>

namespace norvane {

class FirmwareReceiver {
 public:
  static constexpr std::uint32_t kMaxImage = 2097152;

  // Modbus exception code for a refused step, 0 when accepted. `words` are the five
  // registers 0xFF88-0xFF8C: 0x0000, 0x0802, 0x0000, size bits 16-31, size bits 0-15.
  std::uint8_t Describe(const std::uint16_t* words);
  std::uint8_t Erase(std::uint16_t sector);
  std::uint8_t WriteBlock(std::uint16_t record, const std::uint8_t* bytes, std::uint16_t valid);
  // Ends the transfer; on success the image is in *image.
  std::uint8_t Finish(std::vector<std::uint8_t>* image);

  // The boot loader is entered (0xFF7F = 2) or left (a reset): either drops a transfer.
  void EnterBootLoader();
  void Abandon();
  bool InBootLoader() const { return boot_loader_; }
  bool Active() const { return active_; }

 private:
  bool boot_loader_ = false;
  bool active_ = false;
  std::vector<std::uint8_t> image_;
  std::vector<bool> erased_;
  std::vector<bool> written_;  // one per block holding image bytes
};

}  // namespace norvane
