// SPDX-License-Identifier: GPL-3.0-or-later
// "打开波形" of a large recording in the real main window (offscreen), next to a bare
// RecordingReader in the same run, printed, never asserted:
//   - the time to the first drawn capture (the file dialog's answer to Chart1's repaint),
//   - the time per step of the capture box (one row read, drawn, measured, repainted),
//     forward one at a time and in jumps across the file,
//   - resident memory before opening, after opening and after the walk,
// for recordings of 2 x 128K samples a capture (1 MiB rows, 1 GiB by default) and of 2 x 1K
// (many small rows). The files are written first, pushed out of the page cache so that the
// first reads come from the disk, and removed afterwards.
// Usage: bench_open_recording [MiB of the deep recording, default 1024]
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_windows.h"
#include "core/recording_file.h"
#include "platform/velmax_application.h"
#include "scope/capture_tools.h"
#include "scope/opened_recording.h"
#include "scope/scope_module.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "shell/tools/resident_memory.h"

namespace {

using velmax::ResidentKiB;

// Dialogs that answer the open dialog with one file.
class OpenDialogs : public velmax::bench::SilentDialogs {
 public:
  QString OpenFileName(QWidget*, const QString&) override { return next; }
  void ShowWarning(QWidget*, const QString& text) override {
    std::fprintf(stderr, "warning: %s\n", text.toStdString().c_str());
  }
  QString next;
};

// Pushes the file out of the page cache: the reads that follow come from the disk.
void DropFromCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

bool Write(const std::string& path, std::uint32_t depth, std::uint64_t captures) {
  velmax::RecordingSettings settings;
  settings.sample_rate_hz = 1e6;
  settings.rate_index = 12;
  settings.depth = depth;
  std::string error;
  auto writer = velmax::RecordingWriter::Create(path, settings, 0, &error);
  if (!writer) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::vector<float> ch1(depth), ch2(depth);
  QElapsedTimer timer;
  timer.start();
  for (std::uint64_t k = 0; k < captures; ++k) {
    for (std::uint32_t i = 0; i < depth; ++i) {
      // A square of 1 kHz at 1 MS/s, a little different in every capture.
      ch1[i] = ((i / 500) % 2 ? 1.0f : -1.0f) + static_cast<float>(k % 97) * 1e-3f;
      ch2[i] = 0.5f * ch1[i];
    }
    if (!writer->Append(k + 1, 1.8e9 + k * 1e-3, ch1.data(), ch2.data())) {
      std::fprintf(stderr, "write: %s\n", writer->Reason().c_str());
      return false;
    }
  }
  writer->Close();
  std::printf("written  2 x %6u  %7llu captures  %7.0f MiB  in %.1f s\n", depth,
              static_cast<unsigned long long>(captures),
              static_cast<double>(writer->Bytes()) / 1048576.0, timer.elapsed() / 1000.0);
  return true;
}

struct Steps {
  double mean_ms = 0;
  double worst_ms = 0;
};

// The bare client: open, the first row, then rows one after another and in jumps.
void Bare(const std::string& path, std::uint64_t steps) {
  DropFromCache(path);
  const long before = ResidentKiB();
  QElapsedTimer timer;
  timer.start();
  std::string error;
  auto reader = velmax::RecordingReader::Open(path, &error);
  if (!reader) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return;
  }
  std::vector<float> ch1, ch2;
  reader->Read(0, &ch1, &ch2);
  const double first_ms = timer.nsecsElapsed() / 1e6;
  const long opened = ResidentKiB();
  auto walk = [&](std::uint64_t stride) {
    Steps s;
    for (std::uint64_t n = 1; n <= steps; ++n) {
      const std::uint64_t index = (n * stride) % reader->Count();
      timer.restart();
      reader->Read(index, &ch1, &ch2);
      const double ms = timer.nsecsElapsed() / 1e6;
      s.mean_ms += ms / static_cast<double>(steps);
      s.worst_ms = std::max(s.worst_ms, ms);
    }
    return s;
  };
  const Steps forward = walk(1);
  const Steps jumps = walk(reader->Count() / 7 + 1);
  std::printf(
      "  bare reader   first row %7.1f ms   step +1 %6.2f ms (worst %6.1f)   jumps %6.2f ms "
      "(worst %6.1f)   RSS %ld -> %ld -> %ld MiB\n",
      first_ms, forward.mean_ms, forward.worst_ms, jumps.mean_ms, jumps.worst_ms, before / 1024,
      opened / 1024, ResidentKiB() / 1024);
}

// The window: "打开波形" answered with the file, then the capture box stepped; each time
// until Chart1 has repainted.
void Window(velmax::Program& program, OpenDialogs& dialogs, const std::string& path,
            std::uint64_t steps) {
  velmax::TForm1& form1 = program.Form1();
  velmax::CaptureTools& tools = form1.Captures();
  velmax::ChartView& chart = form1.Scope().Chart1();
  bool painted = false;
  const auto connection =
      QObject::connect(&chart, &QCustomPlot::afterReplot, [&painted] { painted = true; });
  auto wait_paint = [&] {
    for (int i = 0; i < 100000 && !painted; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  };
  const long before = ResidentKiB();
  dialogs.next = QString::fromStdString(path);
  QElapsedTimer timer;
  // Opened three times, the first from the disk: the call itself and then to the repaint.
  double first_ms = 0;
  std::string opens;
  for (int run = 0; run < 3; ++run) {
    if (run == 0) DropFromCache(path);
    painted = false;
    timer.start();
    tools.OpenCapture();
    const double call_ms = timer.nsecsElapsed() / 1e6;
    wait_paint();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (run == 0) first_ms = ms;
    char text[64];
    std::snprintf(text, sizeof text, "%s%.1f (call %.1f)", run ? ", " : "", ms, call_ms);
    opens += text;
  }
  std::printf("  window        opened in %s ms\n", opens.c_str());
  const long opened = ResidentKiB();
  QSpinBox* box = tools.Opened().CaptureBox();
  const auto count = static_cast<std::uint64_t>(box->maximum());
  auto walk = [&](std::uint64_t stride) {
    Steps s;
    for (std::uint64_t n = 1; n <= steps; ++n) {
      const int number = static_cast<int>((box->value() - 1 + stride) % count) + 1;
      painted = false;
      timer.restart();
      box->setValue(number);
      wait_paint();
      const double ms = timer.nsecsElapsed() / 1e6;
      s.mean_ms += ms / static_cast<double>(steps);
      s.worst_ms = std::max(s.worst_ms, ms);
    }
    return s;
  };
  const Steps forward = walk(1);
  const Steps jumps = walk(count / 7 + 1);
  std::printf(
      "  window        first draw %6.1f ms   step +1 %6.2f ms (worst %6.1f)   jumps %6.2f ms "
      "(worst %6.1f)   RSS %ld -> %ld -> %ld MiB\n",
      first_ms, forward.mean_ms, forward.worst_ms, jumps.mean_ms, jumps.worst_ms, before / 1024,
      opened / 1024, ResidentKiB() / 1024);
  QObject::disconnect(connection);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  velmax::VelmaxApplication app(argc, argv);
  const long mib = argc > 1 ? std::atol(argv[1]) : 1024;
  QTemporaryDir folder;
  velmax::bench::WriteIni(folder, 2);  // USB, port closed: no instrument is read meanwhile
  OpenDialogs dialogs;
  velmax::Program program(dialogs, velmax::bench::Options(folder));
  program.Start();
  program.Form1().show();
  velmax::bench::Pump(300);

  struct Recording {
    const char* name;
    std::uint32_t depth;
    std::uint64_t captures;
  };
  const Recording recordings[] = {
      {"deep", 131072, static_cast<std::uint64_t>(std::max(mib, 8L))},
      {"wide", 1024, 40000},
  };
  for (const Recording& r : recordings) {
    const std::string path = (folder.path() + "/" + r.name + ".h5").toStdString();
    if (!Write(path, r.depth, r.captures)) return 1;
    Bare(path, 50);
    Window(program, dialogs, path, 50);
    std::remove(path.c_str());
  }
  program.Form1().close();
  return 0;
}
