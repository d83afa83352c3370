// SPDX-License-Identifier: GPL-3.0-or-later
// CPU taken by the engine thread over 5 s while UDP is selected and nothing arrives, resting
// and waiting in a step. The main thread only sleeps, so the process's CPU time is the engine
// thread's.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "idle_link.h"
#include "link/link_session.h"
#include "support/fake_link_io.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

long ContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

void Measure(const char* what) {
  constexpr double kSeconds = 5.0;
  const double cpu_before = CpuSeconds();
  const long switches_before = ContextSwitches();
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  const double cpu = CpuSeconds() - cpu_before;
  const long switches = ContextSwitches() - switches_before;
  std::printf("%s\n", what);
  std::printf("  wall %.2f s, CPU %.4f s = %.2f %% of one core, %.0f wake-ups per second\n", wall,
              cpu, 100.0 * cpu / wall, switches / wall);
}

}  // namespace

int main() {
  velmax::bench::IdleLink link;

  Measure("engine idle in step 0, UDP selected, nothing arriving (goal < 1 %)");

  // With auto refresh ticked and no instrument the engine sits in a waiting step (the start
  // of a read-out, sent to a loopback port where nobody listens) and polls every 1 ms.
  link.inputs.auto_read_wave = true;
  link.session.Wake();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Measure("engine waiting for a reply that never comes, UDP selected");
  return 0;
}
