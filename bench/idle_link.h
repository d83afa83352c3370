// SPDX-License-Identifier: GPL-3.0-or-later
// The link benchmarks' idle session: the whole link with UDP selected on 127.0.0.1 where
// nothing listens, started and left to settle, for figures of the engine thread at rest.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "link/link_session.h"
#include "support/fake_link_io.h"

namespace velmax::bench {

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
  testing::SilentView view;
  SystemClock clock;
  LinkSession session{inputs, outputs, view, clock, {"127.255.255.255"}};
};

}  // namespace velmax::bench
