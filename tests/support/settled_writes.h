// SPDX-License-Identifier: GPL-3.0-or-later
// What the end-to-end tests of the main window wait for between two changes, and the writes
// the controls sent the instrument, told apart from the engine's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/engine_commands.h"
#include "link/engine_steps.h"
#include "scope/scope_module.h"
#include "shell/main_window.h"
#include "shell/setup_files.h"
#include "support/pump_events.h"

namespace velmax::testing {

using Frames = std::vector<std::vector<std::uint8_t>>;

// Nothing posted, queued, awaiting its answer or still to come of a mode change or a setup:
// what a person waits for between two changes without knowing it. The engine takes a command
// or an immediate send off its queue before the frame goes out, so "nothing left to send"
// alone may come while the last write is still on its way to the instrument; once its answer
// is in, the instrument has it.
inline void Settle(TForm1& window) {
  // A posted command taken: going out, or out and awaiting its answer.
  const auto awaiting_posted_answer = [](int taken) {
    for (int s : {step::kPostedRead, step::kPostedReadWait, step::kPosted06H,
                  step::kPosted06HWait, step::kPosted10H, step::kPosted10HWait,
                  step::kPosted0FH, step::kPosted0FHWait}) {
      if (taken == s) return true;
    }
    return false;
  };
  ASSERT_TRUE(PumpUntil(
      [&] {
        const EngineCommands& engine = window.Commands();
        return !engine.CommandPosted() && engine.QueuedImmediates() == 0 &&
               !engine.ImmediateAwaitingAnswer() && !awaiting_posted_answer(engine.CommStep()) &&
               !window.Scope().ModeChangePending() && !window.Setups().Applying();
      },
      30000));
}

// Of the writes the instrument received (`writes`), those from `from` on that the controls
// sent: without the read-out starts (0x021C = 1) of the refresh that "启动采集" ticks, which
// come when the engine's cycle has them due, whatever the controls do.
inline Frames WritesSince(const Frames& writes, std::size_t from) {
  const std::vector<std::uint8_t> readout_start = {0x01, 0x06, 0x02, 0x1C, 0x00, 0x01};
  Frames sent;
  for (std::size_t i = from; i < writes.size(); ++i) {
    if (!std::equal(readout_start.begin(), readout_start.end(), writes[i].begin())) {
      sent.push_back(writes[i]);
    }
  }
  return sent;
}

}  // namespace velmax::testing
