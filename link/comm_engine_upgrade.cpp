// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware upgrade steps 2000-2099: image description, sector erase, 512-byte blocks,
// end of transfer, reset, and the batch mode's wait for the next instrument.
#include <cstdio>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/register_map.h"
#include "link/comm_engine.h"
#include "link/elapsed.h"
#include "link/engine_steps.h"

namespace velmax {

using namespace step;

namespace {

constexpr std::uint32_t kDescriptionLimitMs = 500;
constexpr std::uint32_t kEraseLimitMs = 5000;
constexpr std::uint32_t kBlockLimitMs = 1000;
constexpr std::uint32_t kEndLimitMs = 500;
constexpr std::uint32_t kResetLimitMs = 200;
constexpr std::uint32_t kProbeLimitMs = 100;
constexpr int kTries = 3;
constexpr int kReplugProbes = 10;

std::string WithoutFolder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Printf(const char* format, long long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The lines by which the steps below say why an upgrade did not finish; a number may follow.
constexpr const char* kUpgradeFailureTexts[] = {
    VX_TEXT("设备无应答"),      VX_TEXT(" --擦除失败, %lld"), VX_TEXT(" --应答超时"),
    VX_TEXT(" --程序写入异常"), VX_TEXT("程序写入异常"),      VX_TEXT("复位失败")};

}  // namespace

std::vector<std::string> CommEngine::UpgradeFailureLines() {
  std::vector<std::string> lines;
  for (const char* text : kUpgradeFailureTexts) {
    std::string line = Tr(text);
    const auto number = line.find("%lld");
    if (number != std::string::npos) line.erase(number);
    lines.push_back(line);
  }
  return lines;
}

void CommEngine::Show(const std::string& text) {
  outputs_.SetUpgradeLabel(text);
  outputs_.AddSystemLine(text);
}

void CommEngine::Log(const std::string& text) { outputs_.AddSystemLine(text); }

bool CommEngine::UpgradeTimedOut(std::uint32_t limit_ms) {
  return Expired(upgrade_stamp_, limit_ms);
}

void CommEngine::UpgradeStamp() { upgrade_stamp_ = clock_.NowMs(); }

void CommEngine::StepUpgrade(int step) {
  if (step != kUpgradeStart) no_image_shown_ = false;
  switch (step) {
    case kUpgradeStart:
      UpgradeStart();
      return;
    case kUpgradeWaitDescription:
      UpgradeWaitDescription();
      return;
    case kUpgradeErase:
      builder_.Request06H(reg::kEraseSector, static_cast<std::uint16_t>(upgrade_sector_));
      UpgradeStamp();
      Goto(kUpgradeWaitErase);
      return;
    case kUpgradeWaitErase:
      UpgradeWaitErase();
      return;
    case kUpgradeSendBlock:
      UpgradeSendBlock();
      return;
    case kUpgradeWaitBlock:
      UpgradeWaitBlock();
      return;
    case kUpgradeEndTransfer:
      builder_.Request06H(reg::kTransferEnd, 1);
      UpgradeStamp();
      Goto(kUpgradeWaitEnd);
      return;
    case kUpgradeWaitEnd:
      UpgradeWaitEnd();
      return;
    case kUpgradeReset:
      builder_.Request06H(reg::kReset, reg::kResetProcessor);
      UpgradeStamp();
      Goto(kUpgradeWaitReset);
      return;
    case kUpgradeWaitReset:
      UpgradeWaitReset();
      return;
    case kUpgradeAwaitUnplug:
      Show(Tr("6.等待USB线移除"));
      upgrade_retries_ = 0;
      Goto(kUpgradeProbeUnplug);
      return;
    case kUpgradeProbeUnplug:
    case kUpgradeProbeReplug:
      builder_.Request03H(reg::kPresence, 1);
      UpgradeStamp();
      Goto(step + 1);
      return;
    case kUpgradeWaitUnplugProbe:
      UpgradeWaitUnplug();
      return;
    case kUpgradeAwaitReplug:
      Show(Tr("7.等待USB线插上"));
      upgrade_retries_ = 0;
      Goto(kUpgradeReopen);
      return;
    case kUpgradeReopen:
      link_.ReopenSerial();
      upgrade_retries_ = 0;
      Goto(kUpgradeProbeReplug);
      return;
    case kUpgradeWaitReplugProbe:
      UpgradeWaitReplug();
      return;
    case kUpgradeFailed:
      UpgradeFinish(UpgradeEnd::kFailed);
      return;
    case kUpgradeDone:
      UpgradeFinish(UpgradeEnd::kSucceeded);
      return;
    default:
      Goto(kIdle);  // no such step
      return;
  }
}

void CommEngine::UpgradeStart() {
  upgrade_block_ = 0;
  const std::uint32_t z = static_cast<std::uint32_t>(image_.size());
  if (z == 0) {
    // Waits here until "终止升级"; the label is written once, not at every cycle.
    if (!no_image_shown_) outputs_.SetUpgradeLabel(Tr("请打开文件！"));
    no_image_shown_ = true;
    return;
  }
  no_image_shown_ = false;
  Log(Tr("程序文件名:") + WithoutFolder(inputs_.UpgradeFileName()));
  const std::uint16_t words[reg::kImageDescriptionCount] = {
      0x0000, reg::kImageDescriptionTarget, 0x0000, static_cast<std::uint16_t>(z >> 16),
      static_cast<std::uint16_t>(z)};
  builder_.Request10H(reg::kImageDescription, reg::kImageDescriptionCount, words);
  UpgradeStamp();
  outputs_.ResetUpgradeTimerCount();
  Show(Tr("1.传送文件信息"));
  Goto(kUpgradeWaitDescription);
}

void CommEngine::UpgradeWaitDescription() {
  if (UpgradeTimedOut(kDescriptionLimitMs)) {
    Show(Tr("设备无应答"));
    Goto(kUpgradeFailed);
  } else if (Replied()) {
    Show(Tr(" -- 文件信息传送OK"));
    upgrade_sector_ = 0;
    Log(Tr("2.开始擦除Flash"));
    upgrade_retries_ = 0;
    Goto(kUpgradeErase);
  }
}

void CommEngine::UpgradeWaitErase() {
  const std::uint32_t z = static_cast<std::uint32_t>(image_.size());
  const std::uint32_t sectors = (z + reg::kSectorBytes - 1) / reg::kSectorBytes;
  if (UpgradeTimedOut(kEraseLimitMs)) {
    Log(Printf(Tr(" --擦除失败, %lld"), upgrade_sector_));
    ++upgrade_retries_;
    Goto(upgrade_retries_ < kTries ? kUpgradeErase : kUpgradeFailed);
  } else if (Replied()) {
    Log(Printf(Tr(" --擦除扇区成功, %lld"), upgrade_sector_));
    ++upgrade_sector_;
    if (upgrade_sector_ < sectors) {
      Goto(kUpgradeErase);
    } else {
      upgrade_retries_ = 0;
      Log(Tr("3.开始传输程序文件..."));
      Goto(kUpgradeSendBlock);
    }
  }
}

void CommEngine::UpgradeSendBlock() {
  const std::uint32_t z = static_cast<std::uint32_t>(image_.size());
  const std::uint32_t last = z / reg::kFirmwareBlockBytes;
  const std::uint32_t offset = upgrade_block_ * reg::kFirmwareBlockBytes;
  // The last block carries Z mod 512 bytes, none when Z is a multiple of 512; it is sent all
  // the same. The area is always 512 bytes.
  const std::uint16_t valid = static_cast<std::uint16_t>(
      upgrade_block_ == last ? z % reg::kFirmwareBlockBytes : reg::kFirmwareBlockBytes);
  const std::uint8_t* bytes = offset < z ? image_.data() + offset : image_.data();
  builder_.Request15H(reg::kFirmwareLengthByte, static_cast<std::uint16_t>(upgrade_block_),
                      reg::kFirmwareBlockBytes, valid, bytes);
  UpgradeStamp();
  Goto(kUpgradeWaitBlock);
}

// In the waiting steps below the timeout rule runs first and the reply rule second. Their
// moves count from the step being run, and a reply that is there overrides the timeout's
// move back: counting the second move from the first would send a late-seen acknowledgement
// of a block back into the erase steps.
void CommEngine::UpgradeWaitBlock() {
  const std::uint32_t z = static_cast<std::uint32_t>(image_.size());
  int next = kUpgradeWaitBlock;
  if (UpgradeTimedOut(kBlockLimitMs)) {
    Show(Tr(" --应答超时"));
    if (++upgrade_retries_ >= kTries) {
      Show(Tr(" --程序写入异常"));
      Goto(kUpgradeFailed);
      return;
    }
    next = kUpgradeSendBlock;
  }
  if (Replied()) {
    ++upgrade_block_;
    if (upgrade_block_ > z / reg::kFirmwareBlockBytes) {
      outputs_.SetUpgradeTimer(false);
      upgrade_retries_ = 0;
      next = kUpgradeEndTransfer;
    } else {
      outputs_.SetUpgradeTimer(true);
      const long long percent = static_cast<long long>(upgrade_block_) * 51200 / z;
      outputs_.SetUpgradeLabel(Printf(Tr("进度：%lld%%"), percent));
      outputs_.SetUpgradeTimeLabel(Printf(Tr("耗时：%lld秒"), outputs_.UpgradeTimerCount()));
      upgrade_retries_ = 0;
      next = kUpgradeSendBlock;
    }
  }
  Goto(next);
}

void CommEngine::UpgradeWaitEnd() {
  int next = kUpgradeWaitEnd;
  if (UpgradeTimedOut(kEndLimitMs)) {
    if (++upgrade_retries_ >= kTries) {
      Log(Tr("程序写入异常"));
      Goto(kUpgradeFailed);
      return;
    }
    next = kUpgradeEndTransfer;
  }
  if (Replied()) {
    Log(Tr("4.程序传输完成"));
    upgrade_retries_ = 0;
    next = inputs_.AutoUpgrade() ? kUpgradeAwaitUnplug : kUpgradeReset;
  }
  Goto(next);
}

void CommEngine::UpgradeWaitReset() {
  int next = kUpgradeWaitReset;
  if (UpgradeTimedOut(kResetLimitMs)) {
    if (++upgrade_retries_ >= kTries) {
      Show(Tr("复位失败"));
      Goto(kUpgradeFailed);
      return;
    }
    next = kUpgradeReset;
  }
  if (Replied()) {
    Show(Tr("5.升级成功，已复位"));
    next = kUpgradeDone;
  }
  Goto(next);
}

void CommEngine::UpgradeWaitUnplug() {
  int next = kUpgradeWaitUnplugProbe;
  if (UpgradeTimedOut(kProbeLimitMs)) {
    if (++upgrade_retries_ >= kTries) {
      Show(Tr("-USB线已经移除"));
      Goto(kUpgradeAwaitReplug);
      return;
    }
    next = kUpgradeProbeUnplug;
  }
  if (Replied()) {
    // Still there: ask again. Only probes unanswered one after the other say the cable is
    // out; a busy moment that let one run past its limit before does not count.
    upgrade_retries_ = 0;
    next = kUpgradeProbeUnplug;
  }
  Goto(next);
}

void CommEngine::UpgradeWaitReplug() {
  int next = kUpgradeWaitReplugProbe;
  if (UpgradeTimedOut(kProbeLimitMs)) {
    if (++upgrade_retries_ >= kReplugProbes) {
      if (inputs_.AutoUpgrade()) {
        Goto(kUpgradeReopen);
      } else {
        ClearPosted();
        Goto(kIdle);
      }
      return;
    }
    next = kUpgradeProbeReplug;
  }
  if (Replied()) next = kUpgradeStart;  // the next instrument, same image
  Goto(next);
}

void CommEngine::UpgradeFinish(UpgradeEnd end) {
  upgrade_end_.store(end);
  if (inputs_.AutoUpgrade()) {
    Goto(kUpgradeAwaitUnplug);
    return;
  }
  // A command posted during the upgrade is dropped.
  ClearPosted();
  Goto(kIdle);
}

}  // namespace velmax
