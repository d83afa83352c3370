// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep the command line and the Python module share, in-process against norvane-sim with
// a first-order circuit: every point within a fraction of a decibel and a few degrees of the
// circuit's response across 40 dB, the response range following the tone down to the
// narrowest range, and the generator stopped at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "core/bode.h"
#include "core/language.h"
#include "core/scope_tables.h"
#include "instrument/bode_sweep.h"
#include "instrument/instrument_link.h"
#include "tests/support/sim_process.h"

namespace {

using velmax::instrument::BodeRequest;
using velmax::instrument::BodeSweepResult;
using velmax::testing::SimProcess;

constexpr double kPi = 3.14159265358979323846;

velmax::instrument::LinkTarget Loopback(const SimProcess& sim) {
  velmax::instrument::LinkTarget target;
  target.address = "127.0.0.1";
  target.port = std::to_string(sim.Port());
  target.broadcast = "127.255.255.255";
  return target;
}

TEST(BodeSweepOverSim, EveryPointFollowsTheCircuitOnTheRangeThatFitsIt) {
  struct Case {
    const char* dut;
    bool high_pass;
  } cases[] = {{"rc-lowpass:1000", false}, {"rc-highpass:10000", true}};
  for (const Case& c : cases) {
    SimProcess sim({"--dut", c.dut});
    ASSERT_TRUE(sim.Running()) << c.dut;
    velmax::instrument::InstrumentLink link(Loopback(sim));
    BodeRequest request;
    request.points = 25;
    request.vpp_mv = 4000;
    request.settle_ms = 0;
    int seen = 0;
    const BodeSweepResult result =
        RunBodeSweep(link, request, [&](int index, int count, const velmax::bode::Point&) {
          EXPECT_EQ(index, seen++);
          EXPECT_EQ(count, 25);
          return true;
        });
    ASSERT_TRUE(result.outcome.Answered()) << c.dut << " " << result.step;
    ASSERT_EQ(result.points.size(), 25u) << c.dut;
    const double corner = c.high_pass ? 10000 : 1000;
    for (const velmax::bode::Point& p : result.points) {
      const std::complex<double> s(0, p.frequency_hz / corner);
      const std::complex<double> h = c.high_pass ? s / (1.0 + s) : 1.0 / (1.0 + s);
      ASSERT_TRUE(p.gain_db && p.phase_deg) << c.dut << " " << p.frequency_hz;
      EXPECT_NEAR(*p.gain_db, 20 * std::log10(std::abs(h)), 0.3) << c.dut << p.frequency_hz;
      EXPECT_NEAR(*p.phase_deg, std::arg(h) * 180 / kPi, 2.0) << c.dut << p.frequency_hz;
      // The response's range holds the tone unclipped and not far down in it.
      const double full = velmax::scope::kFullScale[static_cast<std::size_t>(p.response_range)];
      EXPECT_LT(*p.response_volts, velmax::bode::kClipShare * full) << c.dut << p.frequency_hz;
      if (p.response_range < velmax::scope::kRangeCount - 1) {
        EXPECT_GT(*p.response_volts, 0.15 * full) << c.dut << " " << p.frequency_hz;
      }
    }
    // The generator is stopped at the end.
    EXPECT_EQ(result.step, velmax::Tr("停止输出"));
  }
}

}  // namespace
