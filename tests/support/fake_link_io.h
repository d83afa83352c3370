// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for the UI side of the device link: control snapshots the test sets, outputs that
// keep every line, and an engine waiter that never sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "link/engine_io.h"
#include "link/reply_view.h"

namespace velmax::testing {

// Implements the engine's input, output, waiter and reply-view interfaces with in-memory state, so
// a test can feed settings in and read back what was reported. Settings go in through public
// atomics and locked setters, and come out through the const overrides. Output lines are appended
// to per-kind lists under a mutex and handed back as copies. Numbers and flags are atomic while
// strings and lists are locked, so the test and an engine thread can use the same object at once.
class FakeLinkInputs : public EngineInputs {
 public:
  int CommPortIndex() const override { return comm_port_index.load(); }
  bool AutoReadWave() const override { return auto_read_wave.load(); }
  bool AutoUpgrade() const override { return auto_upgrade.load(); }
  std::uint32_t SampleCount() const override { return sample_count.load(); }
  int SampleRateIndex() const override { return 0; }
  std::string InstrumentAddress() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return address_;
  }
  std::string InstrumentPort() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return port_;
  }
  std::string UpgradeFileName() const override { return {}; }

  void SetAddress(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    address_ = text;
  }
  void SetPort(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    port_ = text;
  }
  // Takes no lock itself: the string overload locks mutex_, which is not recursive, so locking
  // here too would deadlock. 502 is stored as "502".
  void SetPort(int port) { SetPort(std::to_string(port)); }

  std::atomic<int> comm_port_index{0};  // UDP unless a test selects USB
  std::atomic<bool> auto_read_wave{false};
  std::atomic<bool> auto_upgrade{false};
  std::atomic<std::uint32_t> sample_count{1024};

 private:
  // Guards address_ and port_ one call at a time, so a reader between SetAddress and SetPort gets
  // the new address with the old port.
  mutable std::mutex mutex_;
  std::string address_ = "127.0.0.1";  // never the instrument's default address
  std::string port_ = "1";
};

class FakeLinkOutputs : public EngineOutputs {
 public:
  void AddSystemLine(const std::string& utf8) override { Keep(system_, utf8); }
  void AddLuaLine(const std::string& utf8) override { Keep(lua_, utf8); }
  void SetUpgradeLabel(const std::string& utf8) override { Keep(labels_, utf8); }
  void SetUpgradeTimeLabel(const std::string&) override {}
  void SetUpgradeTimer(bool) override {}
  void ResetUpgradeTimerCount() override {}
  // Stays 0 because the timer switch and reset above are ignored; no upgrade time ever appears to
  // pass.
  int UpgradeTimerCount() const override { return 0; }
  void ShowLinkProblem(const std::string& utf8) override { Keep(problems_, utf8); }
  void AddDiagnosticLine(const std::string& text) override { Keep(diagnostics_, text); }

  std::vector<std::string> SystemLines() const { return Copy(system_); }
  std::vector<std::string> LuaLines() const { return Copy(lua_); }
  std::vector<std::string> LinkProblems() const { return Copy(problems_); }
  std::vector<std::string> Diagnostics() const { return Copy(diagnostics_); }

 private:
  // One mutex covers all the lists. Order is kept within a list, but not recorded between lists.
  void Keep(std::vector<std::string>& lines, const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines.push_back(line);
  }
  // The copy is made before the lock is released, so the caller can walk it while Keep goes on
  // appending.
  std::vector<std::string> Copy(const std::vector<std::string>& lines) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> system_, lua_, labels_, problems_, diagnostics_;
};

// Counts pauses and wake-ups; a pause returns at once.
class FakeEngineWaiter : public EngineWaiter {
 public:
  void Wake() override { ++wakes; }
  void Pause(int ms) override {
    // Counted before the length is stored: after Pause(20), a reader during Pause(5) can see two
    // pauses and still 20 ms.
    ++pauses;
    last_pause_ms = ms;
  }
  std::atomic<int> wakes{0};
  std::atomic<int> pauses{0};
  std::atomic<int> last_pause_ms{0};
};

// A reply view that drops all it is shown.
class SilentView : public ReplyView {
 public:
  void ShowStatus(const DeviceStatus&) override {}
  void ShowRawReadings(const DeviceStatus&) override {}
  void ShowSearchReply(const DeviceStatus&) override {}
  void AddCalibLine(const std::string&) override {}
  void AddSystemLine(const std::string&) override {}
};

}  // namespace velmax::testing
