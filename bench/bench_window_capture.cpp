// SPDX-License-Identifier: GPL-3.0-or-later
// Continuous acquisition in the real main window (offscreen), next to a bare client reading
// the same scripted instrument in the same run:
//  - against an instant instrument over loopback UDP and over a pty: captures per second the
//    window reads (and draws) against the bare client's, 1K and 16K (goal: >= 0.9);
//  - against a pty paced at 200,000 bytes/s in 64-byte pieces (2,000,000 bit/s over USB):
//    the period from one read-out start to the next over the wire time of its replies, 1K and
//    16K (goal: within 2 %);
//  - idle with the link open, acquisition stopped: wake-ups per second of each thread of the
//    process (goal: 0), counted as context switches in /proc.
// CPU time per capture (the whole process) is printed beside each figure, and the heap
// allocations per capture of the program's threads (goal: those of the draws alone).
// Usage: bench_window_capture [seconds per run, default 2; the instant runs take 5 rounds of it]
#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "bare_client.h"
#include "bench_windows.h"
#include "platform/dialogs.h"
#include "platform/velmax_application.h"
#include "scope/scope_module.h"
#include "shell/program.h"
#include "support/pty_instrument.h"
#include "system/system_tab.h"

// The heap allocations of the program's threads: every malloc (Qt's strings and containers
// allocate through it) and, among them, every operator new. The peers' threads are not
// counted: they mark themselves on their first request.
namespace {
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_mallocs{0};
std::atomic<std::uint64_t> g_ui_mallocs{0};  // of g_mallocs, those of the UI thread
thread_local bool t_peer_thread = false;
thread_local int t_ui_thread = -1;  // -1: not yet known
void MarkPeerThread() { t_peer_thread = true; }
void CountMalloc() {
  if (t_peer_thread) return;
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  if (t_ui_thread < 0) t_ui_thread = ::syscall(SYS_gettid) == ::getpid() ? 1 : 0;
  if (t_ui_thread == 1) g_ui_mallocs.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
  CountMalloc();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  CountMalloc();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  CountMalloc();
  return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t size) {
  if (!t_peer_thread) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using SteadyClock = std::chrono::steady_clock;
using velmax::bench::Bytes;
using velmax::bench::Pump;
using velmax::bench::SilentDialogs;
namespace reg = velmax::reg;

constexpr double kWireBytesPerSecond = 200000.0;

double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Read-out starts as the instrument sees them, and the turnarounds: from the last byte of an
// answer leaving the instrument to the next request arriving there.
class StartLog {
 public:
  void Answered() {
    std::lock_guard<std::mutex> lock(mutex_);
    answered_ = SteadyClock::now();
    answered_once_ = true;
  }
  void Take(const Bytes& request) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (answered_once_ && counting_) {
        turnarounds_us_.push_back(
            std::chrono::duration<double, std::micro>(SteadyClock::now() - answered_).count());
      }
      answered_once_ = false;
    }
    if (request.size() < 6) return;
    if (request[1] != reg::kFnWriteSingle || velmax::ReadU16BE(&request[2]) != reg::kStartReadout)
      return;
    std::lock_guard<std::mutex> lock(mutex_);
    starts_.push_back(SteadyClock::now());
  }
  std::vector<SteadyClock::time_point> Starts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
  }
  // Turnarounds are kept while counting, for one client at a time.
  void Count(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    counting_ = on;
    if (on) turnarounds_us_.clear();
  }
  double TurnaroundPercentile(double p) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (turnarounds_us_.empty()) return 0;
    std::vector<double> sorted = turnarounds_us_;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5)];
  }

 private:
  mutable std::mutex mutex_;
  std::vector<SteadyClock::time_point> starts_;
  SteadyClock::time_point answered_{};
  bool answered_once_ = false;
  bool counting_ = false;
  std::vector<double> turnarounds_us_;
};

// Mean time between consecutive starts from the `from`-th on.
double MeanPeriod(const std::vector<SteadyClock::time_point>& starts, std::size_t from) {
  if (starts.size() < from + 2) return 0;
  return Seconds(starts.back() - starts[from]) / static_cast<double>(starts.size() - from - 1);
}

// Context switches of each thread of this process, by thread id.
struct ThreadCount {
  std::string name;
  long switches = 0;
};
std::map<int, ThreadCount> ThreadSwitches() {
  std::map<int, ThreadCount> out;
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return out;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int tid = std::atoi(entry->d_name);
    const std::string base = std::string("/proc/self/task/") + entry->d_name;
    ThreadCount count;
    std::ifstream comm(base + "/comm");
    std::getline(comm, count.name);
    std::ifstream status(base + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        count.switches += std::atol(line.substr(line.find(':') + 1).c_str());
      }
    }
    out[tid] = count;
  }
  ::closedir(dir);
  return out;
}

// The real program, its link pointed at the peer before anything is sent.
class Window {
 public:
  Window(SilentDialogs& dialogs, bool usb, const std::string& path, std::uint16_t port) {
    velmax::bench::WriteIni(folder_, usb ? 2 : 0);
    program_ = std::make_unique<velmax::Program>(dialogs, velmax::bench::Options(folder_));
    if (usb) {
      program_->FormTcp().Serial().SetPortName(path);
      program_->FormTcp().Serial().SetActive(true);
    } else {
      program_->Form1().System().ScanPort()->setText(QString::number(port));
    }
    program_->Start();
    Pump(300);  // the start-up posts
  }
  velmax::ScopeModule& Scope() { return program_->Form1().Scope(); }
  velmax::EngineCommands& Commands() { return program_->FormTcp().Commands(); }

  struct Figures {
    double captures_per_second = 0;
    double draws_per_second = 0;
    double cpu_ms_per_capture = 0;
    double allocations_per_capture = 0;  // operator new
    double mallocs_per_capture = 0;      // every heap allocation
    double allocations_per_draw = 0;
    double others_per_capture = 0;  // every heap allocation of threads other than the UI's
    double ui_per_draw = 0;         // the UI thread's heap allocations over the draws
    double ui_allocations = 0;
    double captures = 0;
    double draws = 0;
    double ui_wakeups_per_second = 0;      // the UI thread's, while capturing
    double engine_wakeups_per_second = 0;  // the engine thread's
  };
  // "启动采集" at depth item `depth`, `seconds` of acquisition, "停止采集".
  Figures Acquire(int depth, double seconds) {
    velmax::AcquisitionPanel& acquisition = Scope().Acquisition();
    acquisition.SampleSizeBox()->setCurrentIndex(depth);
    int draws = 0;
    auto connection =
        QObject::connect(&Scope(), &velmax::ScopeModule::CaptureDrawn, [&] { ++draws; });
    acquisition.ButtonStartDSOClick();
    Pump(200);  // the first read-outs, and any begun before the depth was chosen
    const std::uint64_t published = Commands().CapturesPublished();
    const int drawn = draws;
    const auto switches = ThreadSwitches();  // before the counts: it allocates
    const double cpu = CpuSeconds();
    const std::uint64_t allocations = g_allocations.load();
    const std::uint64_t mallocs = g_mallocs.load();
    const std::uint64_t ui_mallocs = g_ui_mallocs.load();
    const auto start = SteadyClock::now();
    Pump(static_cast<int>(seconds * 1000));
    const double elapsed = Seconds(SteadyClock::now() - start);
    Figures f;
    const auto captures = static_cast<double>(Commands().CapturesPublished() - published);
    const auto allocated = static_cast<double>(g_allocations.load() - allocations);
    const auto malloced = static_cast<double>(g_mallocs.load() - mallocs);
    const auto ui_malloced = static_cast<double>(g_ui_mallocs.load() - ui_mallocs);
    f.captures = captures;
    f.draws = draws - drawn;
    f.ui_allocations = ui_malloced;
    f.others_per_capture = captures > 0 ? (malloced - ui_malloced) / captures : 0;
    f.ui_per_draw = f.draws > 0 ? ui_malloced / f.draws : 0;
    f.captures_per_second = captures / elapsed;
    f.draws_per_second = (draws - drawn) / elapsed;
    f.cpu_ms_per_capture = captures > 0 ? (CpuSeconds() - cpu) * 1e3 / captures : 0;
    f.allocations_per_capture = captures > 0 ? allocated / captures : 0;
    f.mallocs_per_capture = captures > 0 ? malloced / captures : 0;
    f.allocations_per_draw = draws > drawn ? malloced / (draws - drawn) : 0;
    for (const auto& [tid, count] : ThreadSwitches()) {
      const auto was = switches.find(tid);
      const double rate =
          static_cast<double>(count.switches - (was == switches.end() ? 0 : was->second.switches)) /
          elapsed;
      if (tid == static_cast<int>(::getpid())) f.ui_wakeups_per_second = rate;
      if (count.name == "velmax-engine") f.engine_wakeups_per_second = rate;
    }
    acquisition.ButtonStopDSOClick();
    QObject::disconnect(connection);
    Pump(300);
    return f;
  }

 private:
  QTemporaryDir folder_;
  std::unique_ptr<velmax::Program> program_;
};

// Bare client read-outs of `samples`: captures per second and CPU per capture.
Window::Figures Bare(velmax::bench::BareClient& client, std::uint32_t samples, double seconds) {
  const auto requests = velmax::bench::ReadoutRequests(samples);
  int captures = 0;
  const double cpu = CpuSeconds();
  const auto start = SteadyClock::now();
  while (Seconds(SteadyClock::now() - start) < seconds) {
    for (const auto& r : requests) client.Exchange(r);
    ++captures;
  }
  const double elapsed = Seconds(SteadyClock::now() - start);
  Window::Figures f;
  f.captures_per_second = captures / elapsed;
  f.cpu_ms_per_capture = (CpuSeconds() - cpu) * 1e3 / captures;
  return f;
}

// The program's threads' heap allocations per capture; those of captures not drawn are the
// ones beyond the draws' share.
void PrintAllocations(const Window::Figures& f) {
  std::printf(
      "         heap allocations %.1f per capture (operator new %.1f of them), %.0f per draw; "
      "threads other than the UI's %.2f per capture, the UI thread's %.0f per draw\n",
      f.mallocs_per_capture, f.allocations_per_capture, f.allocations_per_draw,
      f.others_per_capture, f.ui_per_draw);
  std::printf("         wake-ups while capturing: UI thread %.0f/s, engine thread %.0f/s\n",
              f.ui_wakeups_per_second, f.engine_wakeups_per_second);
}

// The UI thread's allocations per capture beyond its draws: a draw is taken at what it costs
// where every capture is drawn (the paced 1K run), so what is left is the per-capture work.
void PrintBeyondDraws(const Window::Figures& fast, const Window::Figures& paced) {
  if (fast.captures <= 0) return;
  const double beyond = (fast.ui_allocations - fast.draws * paced.ui_per_draw) / fast.captures;
  std::printf(
      "Heap allocations per 1K capture over UDP beyond the draws (a draw taken at the paced "
      "run's %.0f): the UI thread %.2f, the other threads %.2f (goal 0)\n",
      paced.ui_per_draw, beyond, fast.others_per_capture);
}

// Rounds of the window and the bare client in turn, so that a slow spell of a shared machine
// weighs on both: the figures are the rounds' means, the ratios the median of each round's
// with their range.
struct Rounds {
  std::vector<Window::Figures> window;
  std::vector<Window::Figures> bare;

  Window::Figures WindowTotal() const {
    Window::Figures sum;
    for (const Window::Figures& f : window) {
      sum.captures += f.captures;
      sum.draws += f.draws;
      sum.ui_allocations += f.ui_allocations;
    }
    sum.captures_per_second = Mean(window, &Window::Figures::captures_per_second);
    sum.draws_per_second = Mean(window, &Window::Figures::draws_per_second);
    sum.cpu_ms_per_capture = Mean(window, &Window::Figures::cpu_ms_per_capture);
    sum.allocations_per_capture = Mean(window, &Window::Figures::allocations_per_capture);
    sum.mallocs_per_capture = Mean(window, &Window::Figures::mallocs_per_capture);
    sum.allocations_per_draw = Mean(window, &Window::Figures::allocations_per_draw);
    sum.others_per_capture = Mean(window, &Window::Figures::others_per_capture);
    sum.ui_wakeups_per_second = Mean(window, &Window::Figures::ui_wakeups_per_second);
    sum.engine_wakeups_per_second = Mean(window, &Window::Figures::engine_wakeups_per_second);
    sum.ui_per_draw = sum.draws > 0 ? sum.ui_allocations / sum.draws : 0;
    return sum;
  }
  static double Mean(const std::vector<Window::Figures>& runs, double Window::Figures::*field) {
    double sum = 0;
    for (const Window::Figures& f : runs) sum += f.*field;
    return runs.empty() ? 0 : sum / static_cast<double>(runs.size());
  }
  // Median, lowest and highest of window / bare, round by round.
  std::array<double, 3> Ratio(double Window::Figures::*field) const {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < window.size() && i < bare.size(); ++i) {
      if (bare[i].*field > 0) ratios.push_back(window[i].*field / bare[i].*field);
    }
    if (ratios.empty()) return {0, 0, 0};
    std::sort(ratios.begin(), ratios.end());
    return {ratios[ratios.size() / 2], ratios.front(), ratios.back()};
  }
};

void PrintRate(const char* over, std::uint32_t samples, const Rounds& rounds) {
  const Window::Figures window = rounds.WindowTotal();
  const double bare_rate = Rounds::Mean(rounds.bare, &Window::Figures::captures_per_second);
  const double bare_cpu = Rounds::Mean(rounds.bare, &Window::Figures::cpu_ms_per_capture);
  const auto rate = rounds.Ratio(&Window::Figures::captures_per_second);
  const auto cpu = rounds.Ratio(&Window::Figures::cpu_ms_per_capture);
  std::printf(
      "  %s %uK: window %.0f captures/s (drawn %.0f/s, %.3f ms CPU each), bare client %.0f/s "
      "(%.3f ms CPU each), ratio %.2f [%.2f-%.2f] (goal >= 0.9), CPU ratio %.2f [%.2f-%.2f] "
      "(goal <= 1.3), %zu rounds\n",
      over, samples / 1024, window.captures_per_second, window.draws_per_second,
      window.cpu_ms_per_capture, bare_rate, bare_cpu, rate[0], rate[1], rate[2], cpu[0], cpu[1],
      cpu[2], rounds.window.size());
  PrintAllocations(window);
}

// Reply bytes of one capture period: the start echo, both channels' blocks, status and raw.
double WireSeconds(std::uint32_t samples) {
  const double bytes =
      reg::kEchoReplyBytes +
      2.0 * (samples / reg::kSamplesPerBlock) * reg::ReadReplyBytes(reg::kWaveBlockRegisters) +
      reg::ReadReplyBytes(reg::kStatusBlockCount) + reg::ReadReplyBytes(reg::kRawReadingsCount);
  return bytes / kWireBytesPerSecond;
}

void Idle(Window& window, const char* over) {
  Pump(500);
  const auto before = ThreadSwitches();
  const auto start = SteadyClock::now();
  Pump(3000);
  const double elapsed = Seconds(SteadyClock::now() - start);
  const auto after = ThreadSwitches();
  std::printf("  %s, link open, acquisition stopped (3 s; the benchmark's own wait ends once):\n",
              over);
  const int pid = static_cast<int>(::getpid());
  double program = 0;
  for (const auto& [tid, count] : after) {
    const auto was = before.find(tid);
    const long switches = count.switches - (was == before.end() ? 0 : was->second.switches);
    const bool peer =
        tid != pid && count.name.rfind("velmax", 0) != 0 && count.name == after.at(pid).name;
    const std::string label = tid == pid ? "UI thread" : count.name;
    std::printf("    %-18s %7.1f wake-ups/s%s\n", label.c_str(), switches / elapsed,
                peer ? "  (the benchmark's peer)" : "");
    if (!peer) program += switches / elapsed;
  }
  std::printf("    the program's threads together: %.1f wake-ups/s (goal 0)\n", program);
  static_cast<void>(window);  // open all along: the figures are of its threads
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  velmax::VelmaxApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  SilentDialogs dialogs;

  constexpr int kRounds = 5;
  std::printf(
      "Against an instant instrument, 1K and 16K captures, %d rounds of %.0f s each for the "
      "window and the bare client in turn\n",
      kRounds, seconds);
  const auto mark_peer = [](const Bytes&) { MarkPeerThread(); };
  Window::Figures udp_1k;
  Window::Figures paced_1k;
  for (const int depth : {0, 4}) {
    const std::uint32_t samples = 1024u << depth;
    {
      velmax::bench::UdpInstrument peer(0, mark_peer);
      Window window(dialogs, false, "", peer.Port());
      velmax::bench::BareUdp bare(peer.Port());
      Rounds rounds;
      for (int r = 0; r < kRounds; ++r) {
        rounds.window.push_back(window.Acquire(depth, seconds));
        rounds.bare.push_back(Bare(bare, samples, seconds));
      }
      if (depth == 0) udp_1k = rounds.WindowTotal();
      PrintRate("UDP", samples, rounds);
      if (depth == 0) Idle(window, "UDP");
    }
    {
      velmax::testing::PtyInstrument peer({0, {}, 0, mark_peer, nullptr});
      Rounds rounds;
      for (int r = 0; r < kRounds; ++r) {
        {
          // Closed before the bare client opens the same port: one reader at a time.
          Window window(dialogs, true, peer.SlavePath(), 0);
          rounds.window.push_back(window.Acquire(depth, seconds));
        }
        velmax::bench::BareSerial bare(peer.SlavePath());
        rounds.bare.push_back(Bare(bare, samples, seconds));
      }
      PrintRate("pty", samples, rounds);
    }
  }

  std::printf("Against a pty paced at 200,000 bytes/s in 64-byte pieces\n");
  for (const int depth : {0, 4}) {
    const std::uint32_t samples = 1024u << depth;
    StartLog log;
    velmax::testing::PtyInstrument peer({64,
                                         {},
                                         kWireBytesPerSecond,
                                         [&](const Bytes& r) {
                                           MarkPeerThread();
                                           log.Take(r);
                                         },
                                         [&] { log.Answered(); }});
    const double wire = WireSeconds(samples);
    double window_period = 0;
    double draws = 0;
    double window_turnaround = 0;
    double window_turnaround_p99 = 0;
    double cpu_window = 0;
    Window::Figures window_figures;
    {
      Window window(dialogs, true, peer.SlavePath(), 0);
      const std::size_t first = log.Starts().size();
      log.Count(true);
      const Window::Figures w = window.Acquire(depth, depth == 0 ? seconds : 2 * seconds);
      log.Count(false);
      // From the third start of the run on: the first may have begun before the depth.
      window_period = MeanPeriod(log.Starts(), first + 2);
      window_turnaround = log.TurnaroundPercentile(0.5);
      window_turnaround_p99 = log.TurnaroundPercentile(0.99);
      draws = w.draws_per_second;
      cpu_window = w.cpu_ms_per_capture;
      window_figures = w;
      if (depth == 0) paced_1k = w;
      if (depth == 0) Idle(window, "paced pty");
    }
    velmax::bench::BareSerial bare(peer.SlavePath());
    const std::size_t first = log.Starts().size();
    log.Count(true);
    const Window::Figures b = Bare(bare, samples, depth == 0 ? seconds : 2 * seconds);
    log.Count(false);
    const double bare_period = MeanPeriod(log.Starts(), first + 1);
    const double window_over = 100.0 * (window_period - wire) / wire;
    const double bare_over = 100.0 * (bare_period - wire) / wire;
    std::printf(
        "  %5u samples: wire time %.2f ms; window period %.2f ms (%+.2f %%), drawn %.1f/s, "
        "%.3f ms CPU each; bare client %.2f ms (%+.2f %%), %.3f ms CPU each; window - bare "
        "%+.2f points (goal within 1)\n",
        samples, wire * 1e3, window_period * 1e3, window_over, draws, cpu_window, bare_period * 1e3,
        bare_over, b.cpu_ms_per_capture, window_over - bare_over);
    const double bare_turnaround = log.TurnaroundPercentile(0.5);
    std::printf(
        "         turnaround (peer's log, last answer byte to next request): window median "
        "%.1f us (p99 %.1f), bare client median %.1f us (p99 %.1f), ratio %.2f (goal <= 2)\n",
        window_turnaround, window_turnaround_p99, bare_turnaround, log.TurnaroundPercentile(0.99),
        bare_turnaround > 0 ? window_turnaround / bare_turnaround : 0.0);
    PrintAllocations(window_figures);
  }
  PrintBeyondDraws(udp_1k, paced_1k);
  return 0;
}
