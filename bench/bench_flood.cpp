// SPDX-License-Identifier: GPL-3.0-or-later
// A datagram flood at the real windows (offscreen): 200,000 datagrams in about 1.3 s over
// loopback, half at the Lua print port (one line each), half at the link's own UDP port from
// the instrument's address (copies of an exception answer to the read-out in flight, each of
// which the link logs). Prints the longest stall of the UI thread, how long a call posted to
// it from another thread waited at most, the resident memory before, at its highest during and
// after the flood, and what was dropped; next to a bare receiver given the same flood in the
// same run, which only counts what it reads.
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link/modbus_frames.h"
#include "lua/lua_module.h"
#include "lua/print_listener.h"
#include "platform/dialogs.h"
#include "platform/velmax_application.h"
#include "scope/scope_module.h"
#include "shell/program.h"
#include "shell/tools/resident_memory.h"
#include "system/system_tab.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kDatagrams = 200000;  // half at each port
constexpr auto kFloodTime = std::chrono::milliseconds(1300);

class SilentDialogs : public velmax::Dialogs {
 public:
  void ShowMessage(QWidget*, const QString&) override {}
  void ShowException(QWidget*, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&) override { return false; }
  QString OpenFileName(QWidget*, const QString&) override { return {}; }
  void SerialSettings(QWidget*, velmax::SerialDevice&) override {}
  void OpenUrl(const QString&) override {}
};

int BoundSocket(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

std::uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  return to;
}

using Payloads = std::vector<std::vector<std::uint8_t>>;

// Sends `count` datagrams to each target (its payloads in turn), spread evenly over
// kFloodTime; returns the time taken.
double Flood(int from, const std::vector<std::pair<sockaddr_in, Payloads>>& to, int count) {
  const auto start = SteadyClock::now();
  constexpr int kBurst = 500;
  for (int sent = 0; sent < count; sent += kBurst) {
    for (int i = 0; i < kBurst && sent + i < count; ++i) {
      for (const auto& [address, payloads] : to) {
        const std::vector<std::uint8_t>& bytes = payloads[(sent + i) % payloads.size()];
        sendto(from, bytes.data(), bytes.size(), MSG_DONTWAIT,
               reinterpret_cast<const sockaddr*>(&address), sizeof address);
      }
    }
    std::this_thread::sleep_until(start + kFloodTime * (sent + kBurst) / count);
  }
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The floor: a thread that only reads and counts the same flood.
void BareReceiver() {
  const int in = BoundSocket(0);
  const int out = BoundSocket(0);
  std::atomic<bool> stop{false};
  std::atomic<long> got{0};
  std::thread reader([&] {
    char buffer[4096];
    while (!stop.load()) {
      pollfd p{in, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      while (recv(in, buffer, sizeof buffer, MSG_DONTWAIT) > 0) got.fetch_add(1);
    }
  });
  const long before = velmax::ResidentKiB();
  const std::string line = "print 123456\r\n";
  const double seconds =
      Flood(out, {{Loopback(PortOf(in)), {std::vector<std::uint8_t>(line.begin(), line.end())}}},
            kDatagrams);
  stop.store(true);
  reader.join();
  std::printf("  bare receiver: %d datagrams sent in %.2f s, %ld read, resident memory %+ld KiB\n",
              kDatagrams, seconds, got.load(), velmax::ResidentKiB() - before);
  close(in);
  close(out);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  velmax::VelmaxApplication app(argc, argv);
  SilentDialogs dialogs;
  std::printf("datagram flood at the window: %d datagrams in %.1f s over loopback\n", kDatagrams,
              std::chrono::duration<double>(kFloodTime).count());
  BareReceiver();

  // The instrument: a socket that waits for the link's first request, then floods.
  const int instrument = BoundSocket(0);
  const int probe = BoundSocket(0);
  const std::uint16_t print_port = PortOf(probe);
  close(probe);
  QTemporaryDir folder;
  {
    std::ofstream ini((folder.path() + "/app.ini").toStdString());
    ini << "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n[Lua]\nPrintPort=" << print_port << "\n";
  }
  velmax::ProgramOptions options;
  options.form1.folders.preferred = folder.path();
  options.form1.folders.fallback = folder.path();
  options.form_tcp.link.broadcast_address = "127.255.255.255";
  velmax::Program program(dialogs, options);
  velmax::TForm1& form = program.Form1();
  form.System().InstrumentAddress()->setText("127.0.0.1");
  form.System().ScanPort()->setText(QString::number(PortOf(instrument)));
  form.Lua().SetPrintPort(print_port);
  form.Lua().ListenBox()->click();
  if (!form.Lua().ListenBox()->isChecked()) {
    std::printf("  the print port %u could not be opened\n", print_port);
    return 1;
  }
  form.resize(1280, 800);
  form.show();
  program.Start();

  // The longest time the UI thread spent away from its event loop: the gaps between the runs
  // of a zero timer.
  double longest_gap_ms = 0;
  QElapsedTimer since_last;
  QTimer pass;
  pass.setInterval(0);
  QObject::connect(&pass, &QTimer::timeout, [&] {
    longest_gap_ms = std::max(longest_gap_ms, since_last.nsecsElapsed() / 1e6);
    since_last.restart();
  });
  // A call posted to the window every 5 ms from another thread: how long it waits to run.
  std::atomic<bool> probing{true};
  std::atomic<long> peak_kib{0};
  std::atomic<double> longest_answer_ms{0};
  QObject receiver;
  std::thread prober([&] {
    while (probing.load()) {
      const auto posted = SteadyClock::now();
      std::atomic<bool> answered{false};
      QMetaObject::invokeMethod(
          &receiver,
          [&, posted] {
            const double ms =
                std::chrono::duration<double, std::milli>(SteadyClock::now() - posted).count();
            if (ms > longest_answer_ms.load()) longest_answer_ms.store(ms);
            answered.store(true);
          },
          Qt::QueuedConnection);
      while (!answered.load() && probing.load()) {
        peak_kib.store(std::max(peak_kib.load(), velmax::ResidentKiB()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      peak_kib.store(std::max(peak_kib.load(), velmax::ResidentKiB()));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const auto pump = [](int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  };

  // "启动采集": the link sends its first request; its source port is the link's port.
  form.Scope().Acquisition().ButtonStartDSOClick();
  sockaddr_in link{};
  socklen_t link_size = sizeof link;
  std::uint8_t request[4096];
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (recvfrom(instrument, request, sizeof request, MSG_DONTWAIT,
                 reinterpret_cast<sockaddr*>(&link), &link_size) > 0) {
      break;
    }
  }
  if (link.sin_port == 0) {
    std::printf("  the link sent nothing\n");
    return 1;
  }
  pump(1500);
  const long before_kib = velmax::ResidentKiB();
  since_last.start();
  pass.start();

  // Exception answers to whatever the engine asks (a read, a write of one or more registers),
  // and print lines.
  Payloads exceptions;
  for (const std::uint8_t function : {0x83, 0x86, 0x90}) {
    std::vector<std::uint8_t> exception = {0x01, function, 0x02, 0, 0};
    velmax::AppendCrc(exception.data(), 0, 3);
    exceptions.push_back(exception);
  }
  const std::string line = "print 123456\r\n";
  std::atomic<bool> flooding{true};
  double flood_seconds = 0;
  std::thread sender([&] {
    flood_seconds =
        Flood(instrument,
              {{link, exceptions},
               {Loopback(print_port), {std::vector<std::uint8_t>(line.begin(), line.end())}}},
              kDatagrams / 2);
    flooding.store(false);
  });
  while (flooding.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  sender.join();
  const double stall_during_ms = longest_gap_ms;
  const double answer_during_ms = longest_answer_ms.load();
  const long peak_during_kib = peak_kib.load();
  // Until everything kept is shown, then a while more.
  const velmax::PrintListener& listener = form.Lua().Listener();
  waited.restart();
  while (waited.elapsed() < 30000 &&
         (program.FormTcp().WaitingEffects() != 0 || listener.Waiting() != 0 ||
          form.Lua().WaitingDatagrams() != 0)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  const double drained_s = waited.elapsed() / 1000.0;
  form.Scope().Acquisition().ButtonStopDSOClick();
  pump(2000);
  const long after_kib = velmax::ResidentKiB();
  // What of it the allocator holds only as free pages it has not given back.
  malloc_trim(0);
  const long trimmed_kib = velmax::ResidentKiB();
  probing.store(false);
  prober.join();
  pass.stop();

  std::printf(
      "  window: %d datagrams sent in %.2f s; longest UI stall %.1f ms, longest wait of a posted "
      "call %.1f ms (during the flood %.1f ms / %.1f ms); all shown %.2f s after the flood\n",
      kDatagrams, flood_seconds, longest_gap_ms, longest_answer_ms.load(), stall_during_ms,
      answer_during_ms, drained_s);
  std::printf(
      "  resident memory: before %.1f MB, highest during %.1f MB, after %.1f MB (%+.1f MB)\n",
      before_kib / 1024.0, std::max(peak_during_kib, before_kib) / 1024.0, after_kib / 1024.0,
      (after_kib - before_kib) / 1024.0);
  std::printf("  after malloc_trim: %.1f MB (%+.1f MB)\n", trimmed_kib / 1024.0,
              (trimmed_kib - before_kib) / 1024.0);
  std::printf(
      "  print port: %llu datagrams read, %llu dropped; link: %llu effects dropped; console %d "
      "lines, Memo1 %d lines\n",
      static_cast<unsigned long long>(listener.Received()),
      static_cast<unsigned long long>(listener.Dropped()),
      static_cast<unsigned long long>(program.FormTcp().DroppedEffects()),
      form.Lua().Console()->document()->blockCount(),
      form.System().Log()->document()->blockCount());
  close(instrument);
  return 0;
}
