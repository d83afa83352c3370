// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine thread reads of the controls, kept current by the UI whenever a control
// changes: atomics for the numbers and ticks, a mutex for the texts. The engine only reads.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "link/device_link.h"
#include "link/engine_io.h"

namespace velmax {

class ControlSnapshot : public EngineInputs {
 public:
  int CommPortIndex() const override { return comm_port_index_.load(); }
  bool AutoReadWave() const override { return auto_read_wave_.load(); }
  bool AutoUpgrade() const override { return auto_upgrade_.load(); }
  std::uint32_t SampleCount() const override { return sample_count_.load(); }
  int SampleRateIndex() const override { return sample_rate_index_.load(); }
  std::string InstrumentAddress() const override;
  std::string InstrumentPort() const override;
  std::string UpgradeFileName() const override;

  void SetCommPortIndex(int index);
  void SetAutoReadWave(bool on);
  void SetAutoUpgrade(bool on);
  void SetSampleCount(std::uint32_t count);
  void SetSampleRateIndex(int index) { sample_rate_index_.store(index); }
  void SetInstrumentAddress(const std::string& text);
  void SetInstrumentPort(const std::string& text);
  void SetUpgradeFileName(const std::string& text);

  // Called after every change (the link wakes its engine thread with it).
  void SetOnChange(std::function<void()> on_change) { on_change_ = std::move(on_change); }

 private:
  void Changed() const {
    if (on_change_) on_change_();
  }

  std::atomic<int> comm_port_index_{DeviceLink::kUsbIndex};
  std::atomic<bool> auto_read_wave_{false};
  std::atomic<bool> auto_upgrade_{false};
  std::atomic<std::uint32_t> sample_count_{0};
  std::atomic<int> sample_rate_index_{0};
  mutable std::mutex text_mutex_;
  std::string address_;
  std::string port_;
  std::string upgrade_file_;
  std::function<void()> on_change_;
};

}  // namespace velmax
