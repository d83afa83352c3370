// SPDX-License-Identifier: GPL-3.0-or-later
// The soak of continuous capture: the real main window (offscreen) against norvane-sim, a
// process of its own (so that only the program's memory is counted), over loopback UDP, "启动采集" held for a long run, the resident memory
// printed every minute. Two runs: the readout logger writing its file ("记录到文件" ticked) and
// not. Goal: flat after warm-up, within 10 MB from the 10th minute to the last. The logger's
// hour of history is bounded: one point per 100 ms for an hour, 8 readouts of 16 bytes each,
// at most 36,000 x 8 x 16 bytes = 4.6 MB (reached only after an hour).
// Usage: bench_soak [minutes per run] [on|off|both]; VELMAX_SOAK_MINUTES sets the minutes
// too (fractions allowed, for short runs); the default is 60 minutes, both runs.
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

// One run of `minutes`, memory printed each minute (and at the end of a shorter run).
void Soak(double minutes, bool log_to_file) {
  QTemporaryDir folder;
  velmax::bench::WriteIni(folder, 0);
  SoakDialogs dialogs(folder.path() + "/readouts.csv");
  velmax::testing::SimProcess sim({});
  if (!sim.Running()) {
    std::printf("norvane-sim did not start\n");
    return;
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
  std::vector<double> by_minute;
  std::uint64_t published = program.FormTcp().Commands().CapturesPublished();
  int drawn = draws;
  for (int minute = 1;; ++minute) {
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double left = total_ms - elapsed;
    if (left <= 0) break;
    const double slice = left < 60000.0 ? left : 60000.0;
    Pump(static_cast<int>(slice));
    const double mb = static_cast<double>(velmax::ResidentKiB()) / 1024.0;
    by_minute.push_back(mb);
    const std::uint64_t now_published = program.FormTcp().Commands().CapturesPublished();
    const int points = form.ReadoutLog().HistorySize();
    std::printf("  %6d  %11.1f  %10.0f  %7.1f  %13d  %19.2f\n", minute, mb,
                static_cast<double>(now_published - published) / (slice / 1000.0),
                (draws - drawn) / (slice / 1000.0), points,
                points * velmax::ReadoutLogger::kReadouts * 16.0 / 1048576.0);
    std::fflush(stdout);
    published = now_published;
    drawn = draws;
  }
  scope.Acquisition().ButtonStopDSOClick();
  Pump(300);
  if (by_minute.size() >= 11) {
    double low = by_minute[9], high = by_minute[9];
    for (std::size_t i = 9; i < by_minute.size(); ++i) {
      low = std::min(low, by_minute[i]);
      high = std::max(high, by_minute[i]);
    }
    std::printf("  from the 10th minute on: %.1f to %.1f MB, a spread of %.1f MB (goal <= 10)\n",
                low, high, high - low);
  } else if (!by_minute.empty()) {
    std::printf("  first to last: %.1f to %.1f MB (too short for the 10th-minute figure)\n",
                by_minute.front(), by_minute.back());
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  velmax::VelmaxApplication app(argc, argv);
  double minutes = 60;
  if (const char* env = std::getenv("VELMAX_SOAK_MINUTES")) minutes = std::atof(env);
  if (argc > 1) minutes = std::atof(argv[1]);
  const std::string which = argc > 2 ? argv[2] : "both";
  if (which != "off") Soak(minutes, true);
  if (which != "on") Soak(minutes, false);
  return 0;
}
