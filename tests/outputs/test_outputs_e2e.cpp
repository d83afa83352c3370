// SPDX-License-Identifier: GPL-3.0-or-later
// The real windows against norvane-sim on loopback: the generator started from the output
// panel shows up in the CH1 capture that the engine reads out.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QPointF>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "outputs/outputs_module.h"
#include "scope/chart_view.h"
#include "scope/scope_module.h"
#include "shell/link_fixture.h"

extern char** environ;

namespace velmax {
namespace {

constexpr int kDeadlineMs = 20000;  // generous: the machine may be busy

// norvane-sim on 127.0.0.1 with a port of its own choice; stopped with SIGTERM at the end.
class SimProcess {
 public:
  SimProcess() {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {NORVANE_SIM_PATH, "--udp", "127.0.0.1:0", "--print-port", "0"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, NORVANE_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
    const std::string started = ReadUntil("norvane-sim: ready");
    const std::size_t at = started.find("udp 127.0.0.1:");
    if (at != std::string::npos) {
      port_ = static_cast<std::uint16_t>(std::atoi(started.c_str() + at + 14));
    }
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  std::string ReadUntil(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (seen_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || out_ < 0) break;
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
      char chunk[512];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) break;
      seen_.append(chunk, static_cast<std::size_t>(n));
    }
    return seen_;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::uint16_t port_ = 0;
  std::string seen_;
};

// Vpp, RMS about the mean and the mean period (from rising crossings of the mean, with
// hysteresis against the noise) of a drawn trace: (time in us, level in V) points.
struct WaveFigures {
  double vpp = 0;
  double rms = 0;
  double period_us = 0;
};

WaveFigures Measure(const std::vector<QPointF>& trace) {
  WaveFigures f;
  if (trace.empty()) return f;
  double low = trace[0].y(), high = trace[0].y(), mean = 0;
  for (const QPointF& p : trace) {
    low = std::min(low, p.y());
    high = std::max(high, p.y());
    mean += p.y();
  }
  mean /= trace.size();
  f.vpp = high - low;
  double square = 0;
  for (const QPointF& p : trace) square += (p.y() - mean) * (p.y() - mean);
  f.rms = std::sqrt(square / trace.size());
  const double arm = mean - f.vpp / 4;
  bool armed = false;
  std::vector<double> crossings;
  for (std::size_t k = 1; k < trace.size(); ++k) {
    const QPointF& a = trace[k - 1];
    const QPointF& b = trace[k];
    if (b.y() < arm) armed = true;
    if (armed && a.y() < mean && b.y() >= mean) {
      crossings.push_back(a.x() + (mean - a.y()) / (b.y() - a.y()) * (b.x() - a.x()));
      armed = false;
    }
  }
  if (crossings.size() >= 2) {
    f.period_us = (crossings.back() - crossings.front()) / (crossings.size() - 1);
  }
  return f;
}

class OutputsEndToEnd : public testing::LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
  }
  template <typename T>
  T* Find(const char* name) {
    T* found = form1_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  std::vector<QPointF> Trace(int series) {
    ChartView& chart = form1_->Scope().Chart1();
    std::vector<QPointF> points;
    for (int i = 0; i < chart.PointCount(series); ++i) points.push_back(chart.Point(series, i));
    return points;
  }
};

TEST_F(OutputsEndToEnd, SineFromTheGeneratorAppearsOnCh1OfTheCapture) {
  if (std::string(NORVANE_SIM_PATH).empty()) GTEST_SKIP() << "built without norvane-sim";
  SimProcess sim;
  ASSERT_NE(sim.Port(), 0) << "norvane-sim did not start";
  CreateWindows(sim.Port());
  ASSERT_EQ(Find<QLineEdit>("EditQzIPAddr")->text(), "127.0.0.1");

  // 1 kHz sine of 4000 mVpp about 0.
  Find<QComboBox>("ComboBoxWaveType")->setCurrentIndex(1);
  Find<QComboBox>("ComboBoxDacVpp")->setCurrentText("4000");
  Find<QComboBox>("ComboBoxDacOffset")->setCurrentText("0");
  Find<QComboBox>("ComboBoxSqrFreq")->setCurrentText("1000");
  Find<QPushButton>("ButtonSqrStart")->click();
  EXPECT_EQ(Find<QLabel>("LabelDacState")->text(), "输出已打开");
  EXPECT_TRUE(dialogs_.messages.isEmpty());

  // "启动采集" at 200 kHz over the 1024 samples of the start-up depth: five periods.
  ScopeModule& scope = form1_->Scope();
  int drawn = 0;
  QObject::connect(&scope, &ScopeModule::CaptureDrawn, [&] { ++drawn; });
  auto* rate = Find<QComboBox>("ComboBoxFreq");
  rate->setCurrentIndex(rate->findText("200K"));
  ASSERT_EQ(scope.SampleCount(), 1024u);
  Find<QPushButton>("ButtonStartDSO")->click();
  // The first capture may have been taken before the instrument had the new rate.
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn >= 2; }, kDeadlineMs));
  const std::vector<QPointF> ch1 = Trace(scope.WaveCH1());
  Find<QPushButton>("ButtonStopDSO")->click();
  ASSERT_EQ(ch1.size(), 1024u);
  EXPECT_DOUBLE_EQ(ch1[1].x() - ch1[0].x(), 5.0) << "us between samples at 200 kHz";

  // The simulator adds up to 0.3 % of the +-13.8 V range to each sample; the capture holds
  // 5.12 periods, which moves the RMS a little off that of whole periods.
  const WaveFigures f = Measure(ch1);
  EXPECT_NEAR(f.vpp, 4.0, 0.15);
  EXPECT_NEAR(f.rms, 4.0 / 2 / std::sqrt(2.0), 0.05) << "a sine, not a square or triangle";
  EXPECT_NEAR(f.period_us, 1000.0, 10.0);
}

}  // namespace
}  // namespace velmax
