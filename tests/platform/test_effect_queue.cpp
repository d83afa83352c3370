// SPDX-License-Identifier: GPL-3.0-or-later
// The bounded hand-over to the UI thread: a flood from another thread never makes more wait
// than the bound, what is kept runs in order a pass at a time, and what was dropped is counted
// and reported once when the backlog is gone; passes are paced at one a frame.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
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

// Counts the calls posted to an object: each is one wake-up of its thread by another.
class PostCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MetaCall) ++posts;
    return false;
  }
  int posts = 0;
};

// The first effect after a quiet spell runs at once; those that come within a frame of that
// pass wait for the rest of the frame together, with no post of their own; a backlog beyond a
// pass goes on at once; and once all ran nothing is left scheduled.
TEST(EffectQueue, PassesArePacedAtOneAFrame) {
  std::int64_t now_ms = 50000;
  QObject context;
  PostCounter counter;
  context.installEventFilter(&counter);
  EffectQueue queue(&context, 1000, 4, [&] { return now_ms; });
  std::vector<int> ran;
  int next = 0;
  const auto push = [&](int count) {
    std::thread engine([&] {
      for (int i = 0; i < count; ++i) queue.Push([&ran, i = next++] { ran.push_back(i); }, true);
    });
    engine.join();
  };

  push(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_FALSE(queue.PaceTimer().isActive());
  EXPECT_EQ(counter.posts, 1);

  // 5 ms into the frame: the pass waits for its rest, and what comes meanwhile joins it.
  now_ms += 5;
  push(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.size(), 1u);
  ASSERT_TRUE(queue.PaceTimer().isActive());
  EXPECT_EQ(queue.PaceTimer().interval(), EffectQueue::kFrameMs - 5);
  push(1);
  ASSERT_TRUE(Pump([&] { return ran.size() == 4; }));
  EXPECT_EQ(counter.posts, 2);

  // A backlog of three passes, a frame later: each pass follows the last at once, the clock
  // standing still.
  now_ms += EffectQueue::kFrameMs;
  push(10);
  for (std::size_t expected : {8u, 12u, 14u}) {
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), expected);
    EXPECT_FALSE(queue.PaceTimer().isActive());
  }
  std::vector<int> in_order(14);
  for (int i = 0; i < 14; ++i) in_order[i] = i;
  EXPECT_EQ(ran, in_order);

  // Idle: nothing waits, nothing is posted, no timer runs.
  const int posts = counter.posts;
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(counter.posts, posts);
  EXPECT_FALSE(queue.PaceTimer().isActive());
  EXPECT_EQ(queue.Waiting(), 0u);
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
