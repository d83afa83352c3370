// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware upgrade's limits and texts outside the engine, shared by the window and the
// command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/crc32.h"
#include "core/language.h"

namespace velmax {

constexpr std::size_t kMaxImageBytes = 2097152;
constexpr const char* kImageTooLarge = VX_TEXT("文件过大");
constexpr const char* kUpgradeNeedsUsb = VX_TEXT("升级固件，需要选择USB通信接口");

// "文件大小：<n>字节，CRC-32：<crc>", logged as an upgrade starts.
inline std::string ImageSummaryText(const std::uint8_t* image, std::size_t n) {
  char line[80];
  std::snprintf(line, sizeof line, Tr("文件大小：%zu字节，CRC-32：%08X"), n,
                static_cast<unsigned>(Crc32(image, n)));
  return line;
}

}  // namespace velmax
