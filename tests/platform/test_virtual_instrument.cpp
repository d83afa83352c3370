// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher of the virtual instrument: the built program ready on a loopback port it
// chose, stopped without complaint when asked, and every way it can fail said: no program, a
// program that ends before it is ready, one that ends on its own later.
#include <gtest/gtest.h>
#include <signal.h>

#include <QStringList>
#include <functional>

#include "platform/virtual_instrument.h"
#include "support/pump_events.h"
#include "support/qt_test_app.h"

namespace velmax {
namespace {

constexpr int kDeadlineMs = 20000;  // generous: the machine may be busy

bool PumpUntil(const std::function<bool()>& done) { return testing::PumpUntil(done, kDeadlineMs); }

struct Seen {
  explicit Seen(VirtualInstrument& sim) {
    QObject::connect(&sim, &VirtualInstrument::Ready, [this](std::uint16_t p) { ports << p; });
    QObject::connect(&sim, &VirtualInstrument::Failed,
                     [this](const QString& why) { failures << why; });
  }
  QList<std::uint16_t> ports;
  QStringList failures;
};

TEST(VirtualInstrument, FailuresAreSaid) {
  {
    VirtualInstrument sim;
    Seen seen(sim);
    sim.SetProgram(QString());
    sim.Start(7777);
    EXPECT_EQ(seen.failures, QStringList{VirtualInstrument::MissingText()});
  }
  {
    VirtualInstrument sim;
    Seen seen(sim);
    sim.SetProgram(QStringLiteral("/nonexistent/norvane-sim"));
    sim.Start(7777);
    ASSERT_TRUE(PumpUntil([&] { return !seen.failures.isEmpty(); }));
    EXPECT_FALSE(sim.Running());
  }
  {
    VirtualInstrument sim;  // a program that ends at once, never ready
    Seen seen(sim);
    sim.SetProgram(QStringLiteral("/bin/false"));
    sim.Start(7777);
    ASSERT_TRUE(PumpUntil([&] { return !seen.failures.isEmpty(); }));
    EXPECT_TRUE(seen.failures[0].startsWith("虚拟仪器启动失败")) << seen.failures[0].toStdString();
    EXPECT_TRUE(seen.ports.isEmpty());
  }
}

#ifdef NORVANE_SIM_PATH
TEST(VirtualInstrument, TheBuiltProgramOnALoopbackPort) {
  VirtualInstrument sim;
  Seen seen(sim);
  sim.SetProgram(QString::fromUtf8(NORVANE_SIM_PATH));
  sim.Start(7777);
  ASSERT_TRUE(PumpUntil([&] { return !seen.ports.isEmpty() || !seen.failures.isEmpty(); }));
  ASSERT_EQ(seen.ports.size(), 1) << seen.failures.join('\n').toStdString();
  EXPECT_NE(seen.ports[0], 0);
  EXPECT_EQ(sim.Port(), seen.ports[0]);
  sim.Start(7777);  // already running: the same port again, no second program
  EXPECT_EQ(seen.ports.size(), 2);
  EXPECT_EQ(seen.ports[1], seen.ports[0]);
  sim.Stop();  // asked for: no failure
  EXPECT_FALSE(sim.Running());
  EXPECT_TRUE(seen.failures.isEmpty());

  // Started again and then ended from outside: that is said.
  sim.Start(7777);
  ASSERT_TRUE(PumpUntil([&] { return seen.ports.size() == 3; }));
  ::kill(static_cast<pid_t>(sim.ProcessId()), SIGKILL);
  ASSERT_TRUE(PumpUntil([&] { return !seen.failures.isEmpty(); }));
  EXPECT_TRUE(seen.failures[0].startsWith("虚拟仪器已退出")) << seen.failures[0].toStdString();
  EXPECT_EQ(sim.Port(), 0);
}
#endif

}  // namespace
}  // namespace velmax
