// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "link/engine_thread.h"
#include "link/serial_transport.h"
#include "link/udp_transport.h"
#include "support/fake_link_io.h"
#include "support/pty_peer.h"
#include "support/udp_peer.h"

namespace velmax {
namespace {

using namespace velmax::testing;
using namespace std::chrono_literals;

// A wait far longer than any test's deadline: returning before the deadline proves that an
// event, not the time limit, ended it.
constexpr int kLongWaitMs = 120000;
// Kept well below kLongWaitMs (30 s against 120 s), so a wait that misses its event is still
// blocked when wait_for gives up and reports a timeout.
constexpr auto kDeadline = 30s;

// Connects a real link and engine thread to a loopback UDP peer. The two work callbacks run on the
// engine thread once a test calls Start; they record what they saw under the mutex and notify, and
// the test body follows them through WaitFor. Tests that don't call Start drive the waits of
// EngineThread directly.
struct ThreadFixture : ::testing::Test {
  ThreadFixture()
      : link(serial_link, udp_link, inputs, outputs, rx, "127.255.255.255"), thread(link) {
    inputs.SetPort(peer.Port());
    link.SetWaiter(&thread);
    link.SetCycleWork(
        [this](bool) {
          std::lock_guard<std::mutex> lock(mutex);
          parsed.emplace_back(rx.Data(), rx.Data() + rx.RxLength);
          // Marks the bytes as consumed; otherwise the next cycle would record them a second time.
          rx.RxLength = 0;
          changed.notify_all();
        },
        [this] {
          std::lock_guard<std::mutex> lock(mutex);
          ++steps;
          changed.notify_all();
          return 1;
        });
  }
  // The callbacks use mutex, changed, parsed and steps, which are declared after thread and so
  // destroyed before it. Stopping here ends their use while they still exist.
  ~ThreadFixture() override { thread.Stop(); }

  // The condition runs with the mutex held, so it may read parsed but must not lock the mutex
  // itself. At the deadline the result is whatever the condition gives then.
  template <typename Condition>
  bool WaitFor(Condition condition) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kDeadline, condition);
  }

  SerialDevice serial;
  UdpClient udp;
  FakeLinkInputs inputs;
  FakeLinkOutputs outputs;
  SerialTransport serial_link{serial, outputs};
  UdpTransport udp_link{udp, inputs};
  RxBuffer rx;
  UdpPeer peer;
  DeviceLink link;
  EngineThread thread;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::vector<std::uint8_t>> parsed;
  std::atomic<int> steps{0};
};

TEST_F(ThreadFixture, WaitEndsOnWake) {
  auto waiting =
      std::async(std::launch::async, [this] { return thread.WaitForActivity(kLongWaitMs); });
  // May run before or after the other thread has entered its wait; the result must be the same
  // either way.
  link.Wake();  // a post wakes the engine through its link
  ASSERT_EQ(waiting.wait_for(kDeadline), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
}

TEST_F(ThreadFixture, WakeBeforeTheWaitIsNotLost) {
  link.Wake();
  EXPECT_TRUE(thread.WaitForActivity(kLongWaitMs));
}

TEST_F(ThreadFixture, WaitEndsWhenADatagramArrives) {
  auto waiting =
      std::async(std::launch::async, [this] { return thread.WaitForActivity(kLongWaitMs); });
  peer.SendTo("127.0.0.1", udp.LocalPort(), {0x01, 0x06});
  ASSERT_EQ(waiting.wait_for(kDeadline), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
}

TEST_F(ThreadFixture, WaitEndsWhenSerialBytesArrive) {
  PtyPeer pty;
  serial.SetPortName(pty.SlavePath());
  serial.SetActive(true);
  for (int index : {0, DeviceLink::kUsbIndex}) {  // console text while UDP is selected, too
    inputs.comm_port_index = index;
    auto waiting =
        std::async(std::launch::async, [this] { return thread.WaitForActivity(kLongWaitMs); });
    pty.Write("x");
    ASSERT_EQ(waiting.wait_for(kDeadline), std::future_status::ready) << "index " << index;
    EXPECT_TRUE(waiting.get());
    std::uint8_t sink[8];
    // Takes the byte out of the port. Left there, it would end the wait of the second round at
    // once, whether or not the new write was noticed.
    serial.Read(sink, sizeof sink);
  }
}

TEST_F(ThreadFixture, ClosedPortPauseEndsOnWake) {
  auto pausing = std::async(std::launch::async, [this] { thread.Pause(kLongWaitMs); });
  link.Wake();
  EXPECT_EQ(pausing.wait_for(kDeadline), std::future_status::ready);
}

TEST_F(ThreadFixture, RunningThreadStepsAndParsesArrivingDatagrams) {
  thread.Start();
  thread.Start();  // a second start changes nothing
  EXPECT_TRUE(thread.Running());
  // Needs at least four steps, which shows that the loop repeats and did not run just once.
  ASSERT_TRUE(WaitFor([this] { return steps.load() > 3; }));
  peer.SendTo("127.0.0.1", udp.LocalPort(), {0x01, 0x06, 0x02});
  ASSERT_TRUE(WaitFor([this] { return !parsed.empty(); }));
  EXPECT_EQ(parsed[0], (std::vector<std::uint8_t>{0x01, 0x06, 0x02}));
  thread.Stop();
  thread.Stop();
  EXPECT_FALSE(thread.Running());
}

TEST_F(ThreadFixture, StopsWhileUsbIsSelectedAndThePortClosed) {
  // The serial port is not activated in this test, so the engine has no open port to work on. Stop
  // must still get through, and the step callback must not have run.
  inputs.comm_port_index = DeviceLink::kUsbIndex;
  thread.Start();
  auto stopping = std::async(std::launch::async, [this] { thread.Stop(); });
  ASSERT_EQ(stopping.wait_for(kDeadline), std::future_status::ready);
  EXPECT_EQ(steps.load(), 0);
}

}  // namespace
}  // namespace velmax
