// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware upgrade as the host's engine runs it: boot loader, description, erase, blocks,
// end, reset; the boot loader's refusals; the new version and the replug of batch mode.
#include <gtest/gtest.h>

#include "core/register_map.h"
#include "sim_bench.h"

namespace norvane::testing {
namespace {

namespace reg = velmax::reg;

std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return image;
}

void Describe(SimBench& sim, std::uint32_t size, std::uint16_t second_word = 0x0802) {
  const std::uint16_t words[5] = {0x0000, second_word, 0x0000,
                                  static_cast<std::uint16_t>(size >> 16),
                                  static_cast<std::uint16_t>(size)};
  sim.host.Request10H(reg::kImageDescription, 5, words);
}

// Sends block `block` of `image` as the host does: 512-byte area, valid length of its record.
void SendBlock(SimBench& sim, const std::vector<std::uint8_t>& image, std::uint16_t block) {
  std::vector<std::uint8_t> area(512);
  const std::size_t from = 512u * block;
  const std::uint16_t valid =
      static_cast<std::uint16_t>(std::min<std::size_t>(512, image.size() - from));
  std::copy(image.begin() + from, image.begin() + from + valid, area.begin());
  sim.host.Request15H(reg::kFirmwareLengthByte, block, 512, valid, area.data());
}

// Boot loader, description and every sector erased.
void Prepare(SimBench& sim, std::size_t size) {
  sim.host.Request06H(reg::kReset, reg::kEnterBootLoader);
  Describe(sim, static_cast<std::uint32_t>(size));
  ASSERT_EQ(sim.link.reply, WithCrc({0x01, 0x10, 0xFF, 0x88, 0x00, 0x05}));
  for (std::uint16_t sector = 0; sector < (size + reg::kSectorBytes - 1) / reg::kSectorBytes;
       ++sector) {
    sim.host.Request06H(reg::kEraseSector, sector);
    ASSERT_EQ(sim.link.reply.size(), 8u);
  }
}

TEST(SimUpgrade, ImageSentByBlocksComesBackIdenticalAndTheNewFirmwareReportsItsVersion) {
  for (const std::size_t size : {std::size_t{1024}, std::size_t{131073}}) {
    SCOPED_TRACE(size);
    SimBench sim;
    const std::vector<std::uint8_t> image = Image(size);
    Prepare(sim, size);
    EXPECT_TRUE(sim.instrument.InBootLoader());
    // Blocks 0 ... size / 512, the last with size mod 512 valid bytes (0 included).
    for (std::uint16_t block = 0; block <= size / 512; ++block) {
      SendBlock(sim, image, block);
      ASSERT_EQ(sim.link.reply.size(), 6u) << "block " << block;
    }
    EXPECT_TRUE(sim.images.images.empty());
    sim.host.Request06H(reg::kTransferEnd, 1);
    EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x06, 0xFF, 0x8E, 0x00, 0x01}));
    ASSERT_EQ(sim.images.images.size(), 1u);
    EXPECT_EQ(sim.images.images[0], image);
    EXPECT_EQ(sim.Read(reg::kIdentityBlock + 7, 1), std::vector<std::uint16_t>{0x0105});
    sim.host.Request06H(reg::kReset, reg::kResetProcessor);
    EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x06, 0xFF, 0x7F, 0x00, 0x01}));
    EXPECT_FALSE(sim.instrument.InBootLoader());
    EXPECT_EQ(sim.instrument.Resets(), 1u);
    EXPECT_EQ(sim.Read(reg::kIdentityBlock + 6, 2), (std::vector<std::uint16_t>{0x0100, 0x0106}));
    sim.host.Request03H(reg::kPresence, 1);
    EXPECT_EQ(sim.link.reply.size(), 7u);
    EXPECT_FALSE(sim.instrument.UnplugDue()) << "stays on the link unless asked to replug";
  }
}

TEST(SimUpgrade, TheBootLoaderRefusesWhatDoesNotFitTheImage) {
  SimBench sim;
  std::vector<std::uint8_t> area(512, 0x11);
  Describe(sim, 1000);  // the application takes no image
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x90, 0x04}));
  sim.host.Request15H(reg::kFirmwareLengthByte, 0, 512, 512, area.data());  // no description
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x95, 0x04}));

  sim.host.Request06H(reg::kReset, reg::kEnterBootLoader);
  struct Case {
    const char* what;
    std::uint32_t size;
    std::uint16_t second_word;
  };
  for (const Case& c : {Case{"size 0", 0, 0x0802}, Case{"larger than the flash", 2097153, 0x0802},
                        Case{"other flash address", 1000, 0x0801}}) {
    SCOPED_TRACE(c.what);
    Describe(sim, c.size, c.second_word);
    EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x90, 0x03}));
  }
  const std::uint16_t size_only[2] = {0, 1000};
  sim.host.Request10H(reg::kImageDescription + 3, 2, size_only);  // part of the description
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x90, 0x03}));

  Describe(sim, 1000);
  sim.host.Request15H(reg::kFirmwareLengthByte, 0, 512, 512, area.data());  // not erased
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x95, 0x04}));
  sim.host.Request06H(reg::kEraseSector, 1);  // beyond the image
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x86, 0x03}));
  sim.host.Request06H(reg::kEraseSector, 0);
  sim.host.Request15H(reg::kFirmwareLengthByte, 2, 512, 0, area.data());  // past 1000 bytes
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x95, 0x03}));
  sim.host.Request15H(reg::kFirmwareLengthByte, 1, 512, 512, area.data());  // 488 bytes belong
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x95, 0x03}));
  sim.host.Request15H(reg::kFirmwareLengthByte, 0, 512, 100, area.data());  // a full block
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x95, 0x03}));
  sim.host.Request06H(reg::kReset, 3);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x86, 0x03}));
}

TEST(SimUpgrade, TheEndOfTransferWaitsForEveryBlock) {
  SimBench sim;
  const std::vector<std::uint8_t> image = Image(1300);
  Prepare(sim, image.size());
  SendBlock(sim, image, 0);
  SendBlock(sim, image, 2);
  sim.host.Request06H(reg::kTransferEnd, 1);  // block 1 is missing
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x86, 0x04}));
  EXPECT_TRUE(sim.images.images.empty());

  SendBlock(sim, image, 1);                   // the host's retry
  sim.host.Request06H(reg::kEraseSector, 0);  // erasing again loses what was written
  sim.host.Request06H(reg::kTransferEnd, 1);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x86, 0x04}));

  for (std::uint16_t block = 0; block <= 2; ++block) SendBlock(sim, image, block);
  sim.host.Request06H(reg::kTransferEnd, 1);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x06, 0xFF, 0x8E, 0x00, 0x01}));
  ASSERT_EQ(sim.images.images.size(), 1u);
  EXPECT_EQ(sim.images.images[0], image);

  // A reset leaves the boot loader: the next description is refused again.
  sim.host.Request06H(reg::kReset, reg::kResetProcessor);
  Describe(sim, 1300);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x90, 0x04}));
}

TEST(SimUpgrade, AfterAFinishedUpgradeTheInstrumentLeavesAndTheNextOneComesBack) {
  InstrumentConfig config = TestConfig();
  config.replug_after_upgrade = true;
  config.hardware_version = 0x0200;
  config.software_version = 0x0300;
  config.next_mac = {0x02, 0x4E, 0x56, 0x00, 0x00, 0x09};
  config.next_software_version = 0x0250;
  const std::vector<std::uint8_t> image = Image(700);

  // Reset after the transfer (single upgrade): it leaves at the reset, acknowledged first.
  {
    SimBench sim(config);
    EXPECT_EQ(sim.Read(reg::kIdentityBlock + 6, 2), (std::vector<std::uint16_t>{0x0200, 0x0300}));
    Prepare(sim, image.size());
    for (std::uint16_t block = 0; block <= 1; ++block) SendBlock(sim, image, block);
    EXPECT_FALSE(sim.instrument.UnplugDue());
    sim.host.Request06H(reg::kTransferEnd, 1);
    EXPECT_FALSE(sim.instrument.UnplugDue());
    sim.clock.Advance(10 * Instrument::kPullAfterTransferMs);
    EXPECT_FALSE(sim.instrument.UnplugDue()) << "neither a reset nor a probe yet";
    sim.host.Request06H(reg::kReset, reg::kResetProcessor);
    EXPECT_EQ(sim.link.reply.size(), 8u);
    EXPECT_TRUE(sim.instrument.UnplugDue());
    EXPECT_EQ(sim.instrument.SoftwareVersion(), 0x0301);
    sim.instrument.Replugged();
    EXPECT_FALSE(sim.instrument.UnplugDue());
    EXPECT_EQ(sim.instrument.MacAddress(), config.next_mac);
    EXPECT_EQ(sim.Read(reg::kIdentityBlock + 6, 5),
              (std::vector<std::uint16_t>{0x0200, 0x0250, 0x024E, 0x5600, 0x0009}));
  }
  // Batch mode sends no reset: the cable is pulled a moment after the end of the transfer,
  // once the host has asked whether it is still in (a busy host takes its time).
  {
    SimBench sim(config);
    Prepare(sim, image.size());
    for (std::uint16_t block = 0; block <= 1; ++block) SendBlock(sim, image, block);
    sim.host.Request06H(reg::kTransferEnd, 1);
    EXPECT_EQ(sim.instrument.MsUntilUnplug(), -1);
    sim.Read(reg::kPresence, 1);  // the host asks at once
    EXPECT_EQ(sim.instrument.MsUntilUnplug(), static_cast<int>(Instrument::kPullAfterTransferMs));
    sim.clock.Advance(Instrument::kPullAfterTransferMs - 1);
    EXPECT_FALSE(sim.instrument.UnplugDue());
    sim.clock.Advance(1);
    EXPECT_TRUE(sim.instrument.UnplugDue());
    sim.instrument.Replugged();
    EXPECT_TRUE(sim.instrument.InBootLoader()) << "batch mode sends no boot command";
    Describe(sim, 700);
    EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x10, 0xFF, 0x88, 0x00, 0x05}));
  }
}

}  // namespace
}  // namespace norvane::testing
