// SPDX-License-Identifier: GPL-3.0-or-later
// Every step of the command engine under its number. The numbers are those of the engine's
// step tables; both engine files, the tests and the benchmarks name steps only through these.
#pragma once

namespace velmax::step {

enum : int {
  kIdle = 0,

  // Wave read-out and status poll.
  kWaitDrawn = 100,
  kStartReadout = 101,
  kWaitReadoutStarted = 102,
  kAskCh1Block = 103,
  kWaitCh1Block = 104,
  kFirstCh2Block = 105,
  kAskCh2Block = 106,
  kWaitCh2Block = 107,
  kCaptureDone = 108,
  kAskStatus = 400,
  kWaitStatus = 401,
  kAskRaw = 500,
  kWaitRaw = 501,

  // Lua program download.
  kLuaStart = 300,
  kLuaSendBlock = 301,
  kLuaWaitBlock = 302,
  kLuaDone = 303,

  // Posted commands.
  kPostedRead = 1000,
  kPostedReadWait = 1001,
  kPosted06H = 1100,
  kPosted06HWait = 1101,
  kPosted10H = 1200,
  kPosted10HWait = 1201,
  kPosted0FH = 1300,
  kPosted0FHWait = 1301,

  // Device search.
  kSearch = 4000,
  kSearchWait = 4001,

  // Firmware upgrade.
  kUpgradeStart = 2000,
  kUpgradeWaitDescription = 2001,
  kUpgradeErase = 2002,
  kUpgradeWaitErase = 2003,
  kUpgradeSendBlock = 2004,
  kUpgradeWaitBlock = 2005,
  kUpgradeEndTransfer = 2006,
  kUpgradeWaitEnd = 2007,
  kUpgradeReset = 2008,
  kUpgradeWaitReset = 2009,
  kUpgradeAwaitUnplug = 2020,
  kUpgradeProbeUnplug = 2021,
  kUpgradeWaitUnplugProbe = 2022,
  kUpgradeAwaitReplug = 2023,
  kUpgradeReopen = 2024,
  kUpgradeProbeReplug = 2025,
  kUpgradeWaitReplugProbe = 2026,
  kUpgradeFailed = 2098,
  kUpgradeDone = 2099,
  kUpgradeFirst = kUpgradeStart,
  kUpgradeLast = kUpgradeDone,
};

}  // namespace velmax::step
