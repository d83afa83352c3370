// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the program as a user meets it: the parent starts this executable again as a
// fresh process (`--once`) several times. Each child builds the windows the program's way
// (translations, the link, TForm1, TFormCalib, the engine thread), shows the main window and
// writes one line when its first paint has happened: its resident memory then. The parent
// times each child from its start to that line and prints the median and the range. The
// windows run on settings of their own (USB selected, the port closed, address 127.0.0.1), so
// nothing is sent anywhere. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise (under xvfb-run, QT_QPA_PLATFORM=xcb times a real X server).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/qt_translations.h"
#include "platform/velmax_application.h"
#include "shell/program.h"
#include "shell/tools/demo_settings.h"
#include "shell/tools/resident_memory.h"

namespace {

// Notes the first paint of any widget of the watched window.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QWidget* window) : window_(window) {}
  bool painted() const { return painted_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
      painted_ = true;
    }
    return false;
  }

 private:
  QWidget* window_;
  bool painted_ = false;
};

int Once(int argc, char** argv) {
  velmax::VelmaxApplication app(argc, argv);
  app.setApplicationName("Norvane");
  // `--once-bare`: without Qt's translations, to show what they cost.
  std::optional<velmax::QtTranslations> translations;
  if (std::strcmp(argv[1], "--once-bare") != 0) translations.emplace();
  velmax::DemoProgram program(app);
  if (!program.Started()) return 1;
  FirstPaint first_paint(&program.Form1());
  app.installEventFilter(&first_paint);
  program.Form1().show();
  QElapsedTimer deadline;
  deadline.start();
  while (!first_paint.painted() && deadline.elapsed() < 20000) {
    app.processEvents(QEventLoop::AllEvents, 5);
  }
  if (!first_paint.painted()) return 2;
  std::printf("painted rss_kib %ld\n", velmax::ResidentKiB());
  std::fflush(stdout);
  program.Form1().close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "--once", 6) == 0) return Once(argc, argv);
  QCoreApplication app(argc, argv);
  // Arguments: the number of runs (7), then "bare" to start without Qt's translations.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const bool bare = argc > 2 && std::strcmp(argv[2], "bare") == 0;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!environment.contains("QT_QPA_PLATFORM")) environment.insert("QT_QPA_PLATFORM", "offscreen");
  std::vector<double> times_ms;
  std::vector<long> rss_kib;
  for (int run = 0; run < runs; ++run) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {bare ? "--once-bare" : "--once"});
    QByteArray line;
    while (!line.contains('\n') && child.state() != QProcess::NotRunning) {
      child.waitForReadyRead(100);
      line += child.readAllStandardOutput();
    }
    const double elapsed_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    child.waitForFinished(20000);
    if (!line.startsWith("painted")) {
      std::fprintf(stderr, "run %d: the window was not painted (exit %d)\n", run, child.exitCode());
      return 1;
    }
    times_ms.push_back(elapsed_ms);
    rss_kib.push_back(line.trimmed().split(' ').value(2).toLong());
  }
  std::sort(times_ms.begin(), times_ms.end());
  std::sort(rss_kib.begin(), rss_kib.end());
  const std::size_t mid = times_ms.size() / 2;
  std::printf("platform %s, %d runs%s\n", qPrintable(environment.value("QT_QPA_PLATFORM")), runs,
              bare ? ", without Qt's translations" : "");
  std::printf("start_to_first_paint_ms median %.1f min %.1f max %.1f\n", times_ms[mid],
              times_ms.front(), times_ms.back());
  std::printf("rss_after_start_mib median %.1f min %.1f max %.1f\n", rss_kib[mid] / 1024.0,
              rss_kib.front() / 1024.0, rss_kib.back() / 1024.0);
  return 0;
}
