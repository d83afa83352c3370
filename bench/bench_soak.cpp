// SPDX-License-Identifier: GPL-3.0-or-later
// The soak of continuous capture: the real main window (offscreen) against norvane-sim, a
// process of its own (so that only the program's memory is counted), over loopback UDP, "启动采集" held for a long run, the resident memory
// printed every minute. Two runs: the readout logger writing its file ("记录到文件" ticked) and
// not. Goal: flat after warm-up, within 10 MB from the 10th minute to the last. The logger's
// hour of history is bounded: one point per 100 ms for an hour, 8 readouts of 16 bytes each,
// at most 36,000 x 8 x 16 bytes = 4.6 MB (reached only after an hour).
// Usage: bench_soak [minutes per run] [on|off|both] [bus]; VELMAX_SOAK_MINUTES sets the
// minutes too (fractions allowed, for short runs); the default is 60 minutes, both runs. Rows
// carry the real minutes passed; a run whose time did not pass ends with FAILED on standard
// error and exit status 1. With the accessibility bus:
//   xvfb-run -a dbus-run-session -- sh -c '/usr/libexec/at-spi-bus-launcher
//       --launch-immediately & sleep 1; QT_QPA_PLATFORM=xcb bench_soak 15 off bus'
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_windows.h"
#include "platform/dialogs.h"
#include "platform/velmax_application.h"
#include "readouts/readout_logger.h"
#include "scope/scope_module.h"
#include "shell/program.h"
#include "shell/tools/resident_memory.h"
#include "support/sim_process.h"
#include "system/system_tab.h"

namespace {

using velmax::bench::Pump;

// The log file's name is the one answer given.
class SoakDialogs : public velmax::bench::SilentDialogs {
 public:
  explicit SoakDialogs(QString log_file) : log_file_(std::move(log_file)) {}
  void ShowMessage(QWidget*, const QString& text) override {
    std::printf("  message: %s\n", text.toUtf8().constData());
  }
  QString SaveFileName(QWidget*, const QString&) override { return log_file_; }

 private:
  QString log_file_;
};

// One run of `minutes`, memory printed each minute (and at the end of a shorter run). Each
// row is labelled with the real time passed; false, said on standard error, when the event
// loop came back before its time (a run that did not last what it printed).
bool Soak(double minutes, bool log_to_file) {
  QTemporaryDir folder;
  velmax::bench::WriteIni(folder, 0);
  SoakDialogs dialogs(folder.path() + "/readouts.csv");
  velmax::testing::SimProcess sim({});
  if (!sim.Running()) {
    std::fprintf(stderr, "norvane-sim did not start\n");
    return false;
  }
  velmax::Program program(dialogs, velmax::bench::Options(folder));
  program.Form1().System().ScanPort()->setText(QString::number(sim.Port()));
  program.Start();
  Pump(300);

  velmax::TForm1& form = program.Form1();
  if (log_to_file) form.ReadoutLog().LogToFileBox()->setChecked(true);
  velmax::ScopeModule& scope = form.Scope();
  int draws = 0;
  QObject::connect(&scope, &velmax::ScopeModule::CaptureDrawn, [&] { ++draws; });
  scope.Acquisition().ButtonStartDSOClick();

  std::printf("Readout logger %s, %.1f minutes of continuous 1K capture over UDP\n",
              log_to_file ? "writing its file" : "not writing", minutes);
  std::printf(
      "  minute  resident MB  captures/s  drawn/s  logger points  (their history, MB)\n");
  const auto start = std::chrono::steady_clock::now();
  const double total_ms = minutes * 60000.0;
  std::vector<double> by_minute;  // resident MB at the end of each slice
  std::vector<double> at_minute;  // real minutes passed then
  bool kept_time = true;
  std::uint64_t published = program.FormTcp().Commands().CapturesPublished();
  int drawn = draws;
  for (;;) {
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double left = total_ms - elapsed;
    if (left < 1000.0) break;  // a sliver left over is no slice of its own
    const double asked = left < 60000.0 ? left : 60000.0;
    const auto slice_start = std::chrono::steady_clock::now();
    Pump(static_cast<int>(asked));
    const double slice =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - slice_start)
            .count();
    if (slice < asked * 0.95) {
      std::fprintf(stderr, "bench_soak: FAILED: the event loop ran %.0f ms of %.0f\n", slice,
                   asked);
      kept_time = false;
      break;
    }
    const double real_minutes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60.0;
    at_minute.push_back(real_minutes);
    const double mb = static_cast<double>(velmax::ResidentKiB()) / 1024.0;
    by_minute.push_back(mb);
    const std::uint64_t now_published = program.FormTcp().Commands().CapturesPublished();
    const int points = form.ReadoutLog().HistorySize();
    std::printf("  %6.1f  %11.1f  %10.0f  %7.1f  %13d  %19.2f\n", real_minutes, mb,
                static_cast<double>(now_published - published) / (slice / 1000.0),
                (draws - drawn) / (slice / 1000.0), points,
                points * velmax::ReadoutLogger::kReadouts * 16.0 / 1048576.0);
    std::fflush(stdout);
    published = now_published;
    drawn = draws;
  }
  scope.Acquisition().ButtonStopDSOClick();
  Pump(300);
  const double real_total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60.0;
  if (kept_time && real_total < minutes * 0.95) {
    std::fprintf(stderr, "bench_soak: FAILED: %.2f real minutes of %.2f\n", real_total, minutes);
    kept_time = false;
  }
  // The figure only from rows at least 9.9 real minutes in, and only for a run that lasted.
  std::size_t tenth = 0;
  while (tenth < at_minute.size() && at_minute[tenth] < 9.9) ++tenth;
  if (kept_time && tenth + 1 < by_minute.size()) {
    double low = by_minute[tenth], high = by_minute[tenth];
    for (std::size_t i = tenth; i < by_minute.size(); ++i) {
      low = std::min(low, by_minute[i]);
      high = std::max(high, by_minute[i]);
    }
    std::printf("  from the 10th minute on: %.1f to %.1f MB, a spread of %.1f MB (goal <= 10)\n",
                low, high, high - low);
  } else if (!by_minute.empty()) {
    std::printf("  first to last: %.1f to %.1f MB (too short for the 10th-minute figure)\n",
                by_minute.front(), by_minute.back());
  }
  return kept_time;
}

}  // namespace

int main(int argc, char** argv) {
  // "bus" as the third word: the window talks to the accessibility bus of the session, as on
  // a desktop with a screen reader (run it inside dbus-run-session with at-spi-bus-launcher,
  // and on an X display, Xvfb will do: the offscreen platform has no accessibility bridge).
  const bool bus = argc > 3 && std::string(argv[3]) == "bus";
  if (bus) {
    qputenv("QT_ACCESSIBILITY", "1");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  }
  if (!bus || !qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  velmax::VelmaxApplication app(argc, argv);
  double minutes = 60;
  if (const char* env = std::getenv("VELMAX_SOAK_MINUTES")) minutes = std::atof(env);
  if (argc > 1) minutes = std::atof(argv[1]);
  const std::string which = argc > 2 ? argv[2] : "both";
  bool kept_time = true;
  if (which != "off") kept_time = Soak(minutes, true) && kept_time;
  if (which != "on") kept_time = Soak(minutes, false) && kept_time;
  return kept_time ? 0 : 1;
}
