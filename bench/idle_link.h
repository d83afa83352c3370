// SPDX-License-Identifier: GPL-3.0-or-later
// The link benchmarks' common scaffolding: a reply view that drops what it is shown, and a
// whole link session with UDP selected on 127.0.0.1 where nothing listens, started and left
// to settle, for figures of the engine thread at rest.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "link/link_session.h"
#include "support/fake_link_io.h"

namespace velmax::bench {

class SilentView : public ReplyView {
 public:
  void ShowStatus(const DeviceState&) override {}
  void ShowRawReadings(const DeviceState&) override {}
  void ShowSearchReply(const DeviceState&) override {}
  void AddCalibLine(const std::string&) override {}
  void AddSystemLine(const std::string&) override {}
};

// Started on construction, stopped on destruction.
class IdleLink {
 public:
  IdleLink() {
    session.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // settle
  }
  ~IdleLink() { session.Stop(); }
  IdleLink(const IdleLink&) = delete;
  IdleLink& operator=(const IdleLink&) = delete;

  testing::FakeLinkInputs inputs;  // UDP selected, 127.0.0.1, nothing listening
  testing::FakeLinkOutputs outputs;
  testing::DirectUiThread ui;
  SilentView view;
  SystemClock clock;
  LinkSession session{inputs, outputs, ui, view, clock, {"127.255.255.255"}};
};

}  // namespace velmax::bench
