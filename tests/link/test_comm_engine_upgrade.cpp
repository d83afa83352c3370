// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware upgrade steps against a scripted peer: the data sent, the messages, the
// retry rules, batch mode's wait for the next instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/engine_steps.h"
#include "support/engine_fakes.h"

namespace velmax {
namespace {

using testing::EngineRig;
using testing::Fault;
using testing::HexHead;

std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 31 + i / 512);
  return image;
}

// "3.开始下载": the image, then the step write, which the engine applies at its next step.
void StartUpgrade(EngineRig& rig, std::vector<std::uint8_t> image) {
  rig.engine.SetUpgradeImage(std::move(image));
  rig.engine.RequestCommStep(step::kUpgradeStart);
  rig.Cycle();
}

std::vector<testing::RecordedFrame> FramesWithFunction(const EngineRig& rig, std::uint8_t fn) {
  std::vector<testing::RecordedFrame> out;
  for (const auto& f : rig.sink.Frames()) {
    if (f.bytes.size() > 1 && f.bytes[1] == fn) out.push_back(f);
  }
  return out;
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Checks the 15H frames against the image: records 0.., 512-byte areas, valid lengths.
void ExpectBlocks(const EngineRig& rig, const std::vector<std::uint8_t>& image) {
  const auto blocks = FramesWithFunction(rig, 0x15);
  const std::size_t expected = image.size() / 512 + 1;
  ASSERT_EQ(blocks.size(), expected);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const auto& f = blocks[k].bytes;
    ASSERT_EQ(f.size(), 524u);
    EXPECT_EQ(HexHead(f, 6), "01 15 0C 06 00 01");
    EXPECT_EQ(ReadU16BE(&f[6]), k);
    const std::size_t valid = k == expected - 1 ? image.size() % 512 : 512;
    ASSERT_EQ(ReadU16BE(&f[8]), valid);
    EXPECT_TRUE(std::equal(f.begin() + 10, f.begin() + 10 + valid, image.begin() + 512 * k)) << k;
  }
}

TEST(Upgrade, SendsA1024ByteImageAsBlocks0To2AndResets) {
  EngineRig rig;
  const auto image = Image(1024);
  StartUpgrade(rig, image);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));

  const std::vector<std::string> heads = rig.FrameHeads(17);
  ASSERT_EQ(heads.size(), 7u);
  EXPECT_EQ(heads.front(), "01 10 FF 88 00 05 0A 00 00 08 02 00 00 00 00 04 00");
  EXPECT_EQ(HexHead(rig.sink.Frames()[1].bytes), "01 06 FF 8D 00 00");
  ExpectBlocks(rig, image);
  EXPECT_EQ(HexHead(rig.sink.Frames()[5].bytes), "01 06 FF 8E 00 01");
  EXPECT_EQ(HexHead(rig.sink.Frames()[6].bytes), "01 06 FF 7F 00 01");
  EXPECT_EQ(rig.sink.Frames().size(), 7u);

  EXPECT_EQ(
      rig.outputs.system_lines,
      (std::vector<std::string>{"程序文件名:app.bin", "1.传送文件信息", " -- 文件信息传送OK",
                                "2.开始擦除Flash", " --擦除扇区成功, 0", "3.开始传输程序文件...",
                                "4.程序传输完成", "5.升级成功，已复位"}));
  EXPECT_EQ(rig.outputs.upgrade_labels,
            (std::vector<std::string>{"1.传送文件信息", " -- 文件信息传送OK", "进度：50%",
                                      "进度：100%", "5.升级成功，已复位"}));
  EXPECT_EQ(rig.outputs.time_labels.back(), "耗时：0秒");
  EXPECT_EQ(rig.outputs.timer_resets, 1);
  EXPECT_FALSE(rig.outputs.timer_on);
}

TEST(Upgrade, ErasesTwoSectorsFor131073BytesAndEndsWithAOneByteBlock) {
  EngineRig rig;
  const auto image = Image(131073);
  StartUpgrade(rig, image);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }, 200000));
  const auto erases = FramesWithFunction(rig, 0x06);
  ASSERT_EQ(erases.size(), 4u);  // sectors 0 and 1, end of transfer, reset
  EXPECT_EQ(HexHead(erases[0].bytes), "01 06 FF 8D 00 00");
  EXPECT_EQ(HexHead(erases[1].bytes), "01 06 FF 8D 00 01");
  ExpectBlocks(rig, image);
  EXPECT_EQ(HexHead(FramesWithFunction(rig, 0x10)[0].bytes, 17),
            "01 10 FF 88 00 05 0A 00 00 08 02 00 00 00 02 00 01");
}

TEST(Upgrade, ProgressAfterTheTenthBlockOfA10240ByteImageIsFiftyPercent) {
  EngineRig rig;
  rig.outputs.timer_count = 0;
  StartUpgrade(rig, Image(10240));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
  ASSERT_GE(rig.outputs.upgrade_labels.size(), 12u);
  EXPECT_EQ(rig.outputs.upgrade_labels[2 + 9], "进度：50%");
}

TEST(Upgrade, WithoutAnImageShowsPleaseOpenAFileAndWaitsUntilStopped) {
  EngineRig rig;
  StartUpgrade(rig, {});
  for (int i = 0; i < 500; ++i) {
    rig.Cycle();
    rig.clock.Advance(10);
  }
  EXPECT_EQ(rig.engine.CommStep(), step::kUpgradeStart);
  EXPECT_EQ(rig.outputs.upgrade_labels, std::vector<std::string>{"请打开文件！"});
  EXPECT_TRUE(rig.sink.Frames().empty());
  rig.engine.RequestCommStep(step::kIdle);
  rig.Cycle();
  EXPECT_EQ(rig.engine.CommStep(), step::kIdle);
}

// Every failure path ends the upgrade at idle with its message, after the number of tries.
TEST(Upgrade, FailuresEndTheUpgradeAfterTheirTries) {
  struct Case {
    const char* name;
    const char* dropped;
    std::size_t tries;  // requests of that kind sent
    std::string last_line;
    std::string repeated;  // the line of each timeout, if any
  } const cases[] = {
      {"description", "01 10 FF 88", 1, "设备无应答", ""},
      {"erase", "01 06 FF 8D", 3, " --擦除失败, 0", " --擦除失败, 0"},
      {"block", "01 15 0C 06 00 01 00 01", 3, " --程序写入异常", " --应答超时"},
      {"end of transfer", "01 06 FF 8E", 3, "程序写入异常", ""},
      {"reset", "01 06 FF 7F", 3, "复位失败", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    rig.FaultOn(c.dropped, Fault::Drop);
    rig.engine.PostWrite06H(0x0143, 1);  // posted during the upgrade: dropped at the end
    StartUpgrade(rig, Image(1024));
    ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
    std::size_t sent = 0;
    for (const auto& head : rig.FrameHeads(8)) sent += head.rfind(c.dropped, 0) == 0;
    EXPECT_EQ(sent, c.tries);
    EXPECT_EQ(rig.outputs.system_lines.back(), c.last_line);
    if (!c.repeated.empty()) {
      EXPECT_EQ(Count(rig.outputs.system_lines, c.repeated), 3u);
    }
    EXPECT_FALSE(rig.engine.CommandPosted());
    for (int i = 0; i < 20; ++i) rig.Cycle();
    EXPECT_EQ(Count(rig.FrameHeads(), "01 06 01 43 00 01"), 0u);
  }
}

// How an upgrade ended is recorded as it ends, for a caller that looks only between cycles:
// the last steps and the return to idle pass within one cycle.
TEST(Upgrade, TheEngineRecordsHowItEnded) {
  using End = EngineCommands::UpgradeEnd;
  struct Case {
    const char* name;
    const char* dropped;  // requests left unanswered
    End end;
  } const cases[] = {
      {"acknowledged throughout", "", End::kSucceeded},
      {"reset unanswered", "01 06 FF 7F", End::kFailed},
      {"description unanswered", "01 10 FF 88", End::kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    if (*c.dropped) rig.FaultOn(c.dropped, Fault::Drop);
    EXPECT_EQ(rig.engine.LastUpgradeEnd(), End::kNone);
    StartUpgrade(rig, Image(1024));
    ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
    EXPECT_EQ(rig.engine.LastUpgradeEnd(), c.end);
    // A new start forgets the last end until it ends itself.
    rig.FaultOn("01 10 FF 88", Fault::Drop);
    StartUpgrade(rig, Image(1024));
    EXPECT_EQ(rig.engine.LastUpgradeEnd(), End::kNone);
    rig.engine.RequestCommStep(step::kIdle);  // "终止升级": not an end of its own
    ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
    EXPECT_EQ(rig.engine.LastUpgradeEnd(), End::kNone);
  }
}

TEST(Upgrade, AnAcknowledgementSeenAfterTheLimitStillMovesToTheNextBlock) {
  EngineRig rig;
  StartUpgrade(rig, Image(1024));
  ASSERT_TRUE(rig.RunUntil([&] { return !FramesWithFunction(rig, 0x15).empty(); }));
  // The acknowledgement of block 0 is there, but the engine runs only after 1001 ms.
  rig.clock.Advance(1001);
  rig.Cycle();
  EXPECT_EQ(Count(rig.outputs.system_lines, " --应答超时"), 1u);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
  ExpectBlocks(rig, Image(1024));
  EXPECT_EQ(FramesWithFunction(rig, 0x06).size(), 3u);  // one erase, end, reset
  EXPECT_EQ(rig.outputs.system_lines.back(), "5.升级成功，已复位");
}

TEST(Upgrade, StopEndsItAtOnce) {
  EngineRig rig;
  StartUpgrade(rig, Image(4096));
  ASSERT_TRUE(rig.RunUntil([&] { return FramesWithFunction(rig, 0x15).size() == 2; }));
  rig.engine.RequestCommStep(step::kIdle);
  rig.Cycle();
  EXPECT_EQ(rig.engine.CommStep(), step::kIdle);
  const std::size_t sent = rig.sink.Frames().size();
  for (int i = 0; i < 100; ++i) rig.Cycle();
  EXPECT_EQ(rig.sink.Frames().size(), sent);
}

TEST(Upgrade, BatchModeWaitsForUnplugAndReplugThenUpgradesTheNextInstrument) {
  EngineRig rig;
  rig.inputs.auto_upgrade = true;
  StartUpgrade(rig, Image(1024));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kUpgradeWaitUnplugProbe; }));
  EXPECT_EQ(rig.outputs.upgrade_labels.back(), "6.等待USB线移除");
  EXPECT_EQ(FramesWithFunction(rig, 0x06).size(), 2u);  // erase, end: no reset in batch mode

  // Still plugged: the probe is answered and asked again.
  ASSERT_TRUE(rig.RunUntil([&] { return FramesWithFunction(rig, 0x03).size() == 5; }));
  EXPECT_EQ(HexHead(FramesWithFunction(rig, 0x03)[0].bytes), "01 03 FF 86 00 01");

  // Pulled: three unanswered probes, then the port is reopened and probed.
  rig.peer.present = false;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.link.reopens == 1; }));
  EXPECT_EQ(Count(rig.outputs.system_lines, "-USB线已经移除"), 1u);
  EXPECT_EQ(rig.outputs.upgrade_labels.back(), "7.等待USB线插上");
  // Ten unanswered probes reopen the port again while batch mode stays ticked.
  ASSERT_TRUE(rig.RunUntil([&] { return rig.link.reopens == 2; }));

  // Plugged in: the next instrument gets the same image.
  rig.peer.present = true;
  ASSERT_TRUE(rig.RunUntil([&] { return FramesWithFunction(rig, 0x10).size() == 2; }));
  EXPECT_EQ(Count(rig.outputs.system_lines, "程序文件名:app.bin"), 2u);
  rig.inputs.auto_upgrade = false;  // unticked: this one ends with a reset
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
  EXPECT_EQ(FramesWithFunction(rig, 0x15).size(), 6u);
  EXPECT_EQ(rig.outputs.system_lines.back(), "5.升级成功，已复位");
}

// On a busy link some probes run past their limit with the cable still in: only three
// unanswered one after the other say it is out, so an answer in between starts the count again.
TEST(Upgrade, BatchModeTakesOnlyProbesUnansweredInARowForTheCableOut) {
  EngineRig rig;
  rig.inputs.auto_upgrade = true;
  StartUpgrade(rig, Image(512));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kUpgradeWaitUnplugProbe; }));
  const std::size_t first = FramesWithFunction(rig, 0x03).size();
  for (std::size_t probe = 1; probe <= 12; ++probe) {
    rig.peer.present = probe % 3 == 0;  // two of every three unanswered, never three in a row
    ASSERT_TRUE(
        rig.RunUntil([&] { return FramesWithFunction(rig, 0x03).size() == first + probe; }));
  }
  rig.peer.present = true;
  ASSERT_TRUE(rig.RunUntil([&] { return FramesWithFunction(rig, 0x03).size() == first + 14; }));
  EXPECT_EQ(Count(rig.outputs.system_lines, "-USB线已经移除"), 0u);
  EXPECT_EQ(rig.link.reopens, 0);
  EXPECT_EQ(rig.outputs.upgrade_labels.back(), "6.等待USB线移除");
}

// With batch mode ticked the engine steps while the USB port is closed; a command posted
// then waits in the slot and goes out once the port is open.
TEST(Upgrade, APostWhileThePortIsClosedInBatchModeWaitsUntilItCanBeSent) {
  EngineRig rig;
  rig.inputs.auto_upgrade = true;
  rig.link.link_open = false;
  rig.engine.PostWrite06H(0x0143, 1);
  for (int i = 0; i < 50; ++i) rig.Cycle();
  EXPECT_TRUE(rig.engine.CommandPosted());
  EXPECT_TRUE(rig.sink.Frames().empty());
  rig.link.link_open = true;
  ASSERT_TRUE(rig.RunUntil([&] { return !rig.sink.Frames().empty(); }));
  EXPECT_EQ(HexHead(rig.sink.Frames()[0].bytes), "01 06 01 43 00 01");
}

TEST(Upgrade, BatchModeUntickedWhileWaitingForReplugEndsAfterTenProbes) {
  EngineRig rig;
  rig.inputs.auto_upgrade = true;
  StartUpgrade(rig, Image(512));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kUpgradeWaitUnplugProbe; }));
  rig.peer.present = false;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.link.reopens == 1; }));
  rig.inputs.auto_upgrade = false;
  rig.engine.PostWrite06H(0x0143, 1);
  const std::size_t probes_before = FramesWithFunction(rig, 0x03).size();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.engine.CommStep() == step::kIdle; }));
  EXPECT_EQ(FramesWithFunction(rig, 0x03).size() - probes_before, 10u);
  EXPECT_FALSE(rig.engine.CommandPosted());
}

}  // namespace
}  // namespace velmax
