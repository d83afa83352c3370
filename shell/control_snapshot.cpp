// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/control_snapshot.h"

namespace velmax {

// Holds the bodies that copy texts out under the lock and those that store new values. Each setter
// here stores first and calls Changed() last, so a thread woken by the callback finds the new
// value in place.
std::string ControlSnapshot::InstrumentAddress() const {
  std::lock_guard<std::mutex> lock(text_mutex_);
  return address_;
}

std::string ControlSnapshot::InstrumentPort() const {
  std::lock_guard<std::mutex> lock(text_mutex_);
  return port_;
}

std::string ControlSnapshot::UpgradeFileName() const {
  std::lock_guard<std::mutex> lock(text_mutex_);
  return upgrade_file_;
}

void ControlSnapshot::SetCommPortIndex(int index) {
  comm_port_index_.store(index);
  Changed();
}

void ControlSnapshot::SetAutoReadWave(bool on) {
  auto_read_wave_.store(on);
  Changed();
}

void ControlSnapshot::SetAutoUpgrade(bool on) {
  auto_upgrade_.store(on);
  Changed();
}

void ControlSnapshot::SetSampleCount(std::uint32_t count) {
  sample_count_.store(count);
  Changed();
}

void ControlSnapshot::SetInstrumentAddress(const std::string& text) {
  {
    // The inner block frees the mutex before Changed(): it is not recursive, so a callback that
    // read a text on this thread would otherwise deadlock.
    std::lock_guard<std::mutex> lock(text_mutex_);
    address_ = text;
  }
  Changed();
}

void ControlSnapshot::SetInstrumentPort(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(text_mutex_);
    port_ = text;
  }
  Changed();
}

void ControlSnapshot::SetUpgradeFileName(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(text_mutex_);
    upgrade_file_ = text;
  }
  Changed();
}

}  // namespace velmax
