// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware upgrade as the host's engine runs it: description, erase, blocks, end, reset.
#include <gtest/gtest.h>

#include "link/register_map.h"
#include "sim_bench.h"

namespace norvane::testing {
namespace {

namespace reg = velmax::reg;

std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return image;
}

void Describe(SimBench& sim, std::uint32_t size) {
  const std::uint16_t words[5] = {0x0000, 0x0802, 0x0000, static_cast<std::uint16_t>(size >> 16),
                                  static_cast<std::uint16_t>(size)};
  sim.host.Request10H(reg::kImageDescription, 5, words);
}

TEST(SimUpgrade, ImageSentByBlocksComesBackIdentical) {
  for (const std::size_t size : {std::size_t{1024}, std::size_t{131073}}) {
    SCOPED_TRACE(size);
    SimBench sim;
    const std::vector<std::uint8_t> image = Image(size);
    sim.host.Request06H(reg::kReset, reg::kEnterBootLoader);
    EXPECT_TRUE(sim.instrument.InBootLoader());
    Describe(sim, static_cast<std::uint32_t>(size));
    EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x10, 0xFF, 0x88, 0x00, 0x05}));
    for (std::uint16_t sector = 0; sector < (size + reg::kSectorBytes - 1) / reg::kSectorBytes;
         ++sector) {
      sim.host.Request06H(reg::kEraseSector, sector);
      EXPECT_EQ(sim.link.reply.size(), 8u);
    }
    // Blocks 0 ... size / 512, the last with size mod 512 valid bytes (0 included).
    std::vector<std::uint8_t> area(512);
    for (std::uint16_t block = 0; block <= size / 512; ++block) {
      const std::size_t from = 512u * block;
      const std::uint16_t valid =
          static_cast<std::uint16_t>(std::min<std::size_t>(512, size - from));
      std::copy(image.begin() + from, image.begin() + from + valid, area.begin());
      sim.host.Request15H(reg::kFirmwareLengthByte, block, 512, valid, area.data());
      ASSERT_EQ(sim.link.reply.size(), 6u) << "block " << block;
    }
    EXPECT_TRUE(sim.images.images.empty());
    sim.host.Request06H(reg::kTransferEnd, 1);
    EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x06, 0xFF, 0x8E, 0x00, 0x01}));
    ASSERT_EQ(sim.images.images.size(), 1u);
    EXPECT_EQ(sim.images.images[0], image);
    sim.host.Request06H(reg::kReset, reg::kResetProcessor);
    EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x06, 0xFF, 0x7F, 0x00, 0x01}));
    EXPECT_FALSE(sim.instrument.InBootLoader());
    EXPECT_EQ(sim.instrument.Resets(), 1u);
    sim.host.Request03H(reg::kPresence, 1);
    EXPECT_EQ(sim.link.reply.size(), 7u);
  }
}

TEST(SimUpgrade, StepsOutOfOrderAreRefused) {
  SimBench sim;
  std::vector<std::uint8_t> area(512, 0x11);
  sim.host.Request15H(reg::kFirmwareLengthByte, 0, 512, 512, area.data());  // no description
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x95, 0x04}));
  Describe(sim, 1000);
  sim.host.Request15H(reg::kFirmwareLengthByte, 0, 512, 512, area.data());  // not erased
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x95, 0x04}));
  sim.host.Request06H(reg::kEraseSector, 1);  // beyond the image
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x86, 0x03}));
  sim.host.Request06H(reg::kEraseSector, 0);
  sim.host.Request15H(reg::kFirmwareLengthByte, 1, 512, 512, area.data());  // past 1000 bytes
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x95, 0x03}));
  Describe(sim, reg::kSectorBytes * 16 + 1);  // larger than the flash
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x90, 0x03}));
  sim.host.Request06H(reg::kReset, 3);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x86, 0x03}));
}

}  // namespace
}  // namespace norvane::testing
