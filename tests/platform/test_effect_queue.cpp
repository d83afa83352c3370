// SPDX-License-Identifier: GPL-3.0-or-later
// The bounded hand-over to the UI thread: a flood from another thread never makes more wait
// than the bound, what is kept runs in order a pass at a time, and what was dropped is counted
// and reported once when the backlog is gone.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <thread>
#include <vector>

#include "platform/effect_queue.h"
#include "support/qt_test_app.h"

namespace velmax {
namespace {

template <typename Done>
bool Pump(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(EffectQueue, AFloodIsBoundedKeptInOrderAndItsDropsAreReportedOnce) {
  constexpr std::size_t kBound = 100;
  constexpr std::size_t kPerPass = 16;
  QObject context;
  EffectQueue queue(&context, kBound, kPerPass);
  std::vector<int> ran;
  std::vector<std::uint64_t> reports;
  queue.SetDropReport([&](std::uint64_t dropped) { reports.push_back(dropped); });

  const auto flood = [&](int first, int count) {
    std::thread engine([&] {
      for (int i = first; i < first + count; ++i) {
        queue.Push([&ran, i] { ran.push_back(i); }, true);
        // A label change in the middle of the flood is never dropped.
        if (i == first + count / 2) queue.Push([&ran] { ran.push_back(-1); }, false);
      }
    });
    engine.join();
  };

  flood(0, 1000);
  EXPECT_EQ(queue.Waiting(), kBound + 1);
  EXPECT_EQ(queue.Dropped(), 1000 - kBound);
  // One pass of the event loop runs one pass of effects, so input and paints come between.
  QCoreApplication::processEvents();
  EXPECT_GT(ran.size(), 0u);
  EXPECT_LE(ran.size(), kPerPass);
  ASSERT_TRUE(Pump([&] { return queue.Waiting() == 0 && !reports.empty(); }));
  std::vector<int> expected;
  for (int i = 0; i < static_cast<int>(kBound); ++i) expected.push_back(i);
  expected.push_back(-1);
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(reports, std::vector<std::uint64_t>{1000 - kBound});

  // Within the bound nothing is dropped and nothing more is said; the next flood is said anew.
  ran.clear();
  flood(0, 50);
  ASSERT_TRUE(Pump([&] { return queue.Waiting() == 0 && ran.size() == 51; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(reports.size(), 1u);
  flood(0, 300);
  ASSERT_TRUE(Pump([&] { return reports.size() == 2; }));
  EXPECT_EQ(reports.back(), 300 - kBound);
  EXPECT_EQ(queue.Dropped(), 900 + 200u);
}

// Effects still waiting when their context goes are never run.
TEST(EffectQueue, NothingRunsAfterTheContextIsGone) {
  bool ran = false;
  {
    QObject context;
    EffectQueue queue(&context, 10, 10);
    queue.Push([&] { ran = true; }, true);
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace velmax
