// SPDX-License-Identifier: GPL-3.0-or-later
// The network analyzer's sweep on InstrumentLink: for each frequency the generator's sine (the
// block "开始输出" sends), the settling wait, one capture of both channels per try at a rate
// and depth holding whole periods and at ranges that keep both tones unclipped, and the gain
// and phase of the response channel over the reference channel. The command line and the
// Python module share it; nothing here prints.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/bode.h"
#include "instrument/call_options.h"
#include "instrument/instrument_link.h"

namespace velmax::instrument {

struct BodeRequest {
  int start_hz = 100;
  int stop_hz = 100000;
  int points = 50;
  bode::Spacing spacing = bode::Spacing::kLog;
  int vpp_mv = 2000;
  int offset_mv = 0;
  int settle_ms = 20;
  int reference_channel = 0;  // 0 CH1, 1 CH2; the response is the other one
  std::string file;           // -o; empty: no file
  int timeout_ms = 10000;     // per capture, beyond its own duration
};

// --start, --stop (with k for thousands: "100k"), --points, --log/--linear, --vpp, --offset,
// --settle, --reference 1|2, -o, --timeout. UsageError names the value that does not fit;
// the frequencies are checked here too, so a bad sweep sends nothing.
BodeRequest ReadBodeOptions(const CallOptions& line);
// A frequency as the options write it: "1500", "1.5k", "100k".
int ReadFrequencyText(const std::string& what, const std::string& text);

struct BodeSweepResult {
  std::vector<bode::Point> points;  // those measured, in order
  Outcome outcome;                  // of the step that ended the sweep, or answered
  std::string step;                 // that step
  bool stopped = false;             // `each` asked to stop
  // The frequency of the point whose step failed (0: none did). After a refused or unanswered
  // generator block nothing more was sent.
  int failed_hz = 0;
  double capture_seconds = 0;  // the sum of the captures' own durations (samples / rate)
  int captures = 0;            // including the ones retaken at another range
};

// Called after each point with its index and the count; returns false to end the sweep.
using BodePointSink = std::function<bool(int index, int count, const bode::Point& point)>;

// Plays each point's sine, captures and measures it. The acquisition is started and stopped
// for each capture, so a running acquisition is stopped by the first one. At the end (also
// after a stop or a failed capture) the generator block goes out once more with `run` 0: the
// generator stops. A link that no longer answers, or a refused generator block, ends the
// sweep at once with the points measured so far.
BodeSweepResult RunBodeSweep(InstrumentLink& link, const BodeRequest& request,
                             const BodePointSink& each);

}  // namespace velmax::instrument
