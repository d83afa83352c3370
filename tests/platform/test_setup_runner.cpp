// SPDX-License-Identifier: GPL-3.0-or-later
// SetupRunner: each control change waits for the engine to take the last post, to send the
// immediate writes queued before, and for a module's own unfinished change; a second setup
// replaces the steps still waiting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/setup_runner.h"
#include "support/fake_engine_commands.h"

namespace velmax {
namespace {

class QueueingEngine : public testing::FakeEngineCommands {
 public:
  std::size_t QueuedImmediates() const override { return queued; }
  std::size_t queued = 0;
};

// Runs the event loop until `done` holds, with a generous deadline.
bool PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(SetupRunner, EachStepWaitsForWhatTheOneBeforeLeftTheEngine) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  QueueingEngine engine;
  bool module_busy = false;
  bool link_sends = true;
  SetupRunner runner(
      engine, [&] { return module_busy; }, [&] { return link_sends; }, nullptr);
  int finished = 0;
  QObject::connect(&runner, &SetupRunner::Finished, [&] { ++finished; });
  std::vector<std::string> done;
  runner.Run({
      [&] {
        done.push_back("post");
        engine.PostWrite06H(0x0200, 1);
      },
      [&] {
        done.push_back("immediate");
        ++engine.queued;
      },
      [&] {
        done.push_back("mode");
        module_busy = true;
      },
      [&] { done.push_back("last"); },
  });
  // The first runs at once; the next waits for the post to be taken.
  EXPECT_EQ(done, std::vector<std::string>{"post"});
  QCoreApplication::processEvents();
  EXPECT_EQ(done.size(), 1u);
  engine.TakePending();
  ASSERT_TRUE(PumpUntil([&] { return done.size() == 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(done.size(), 2u) << "waits for the immediate write to go out";
  engine.queued = 0;
  ASSERT_TRUE(PumpUntil([&] { return done.size() == 3; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(done.size(), 3u) << "waits for the module";
  EXPECT_TRUE(runner.Running());
  EXPECT_EQ(finished, 0);
  module_busy = false;
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
  EXPECT_EQ(done, (std::vector<std::string>{"post", "immediate", "mode", "last"}));
  EXPECT_FALSE(runner.Running());

  // A setup opened while another waits replaces the waiting steps.
  done.clear();
  runner.Run({[&] { engine.PostWrite06H(0x0200, 2); }, [&] { done.push_back("old"); }});
  runner.Run({[&] { done.push_back("new"); }});
  engine.TakePending();
  ASSERT_TRUE(PumpUntil([&] { return finished == 2; }));
  EXPECT_EQ(done, std::vector<std::string>{"new"});

  // A link that cannot send holds the post: the steps go on without it.
  done.clear();
  link_sends = false;
  runner.Run({[&] { engine.PostWrite06H(0x0200, 3); }, [&] { done.push_back("after"); }});
  EXPECT_EQ(done, std::vector<std::string>{"after"});
  EXPECT_EQ(finished, 3);
}

}  // namespace
}  // namespace velmax
