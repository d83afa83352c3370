// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the virtual instrument (norvane-sim, from VELMAX_SIM_PROGRAM, beside this tool or on
// PATH) on 127.0.0.1, opens the real main window pointed at it, starts the generator and
// acquisition and, once
// captures from the instrument have been drawn and its readings shown, saves each tab as a PNG
// in the folder given as the first argument, then the oscilloscope tab with the spectrum view
// and with the XY view of the live captures, and the calibration window. Prints the start-up time
// and the resident memory. Without the virtual instrument it saves nothing and fails.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "platform/translation.h"
#include "platform/velmax_application.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"
#include "scope/scope_views.h"
#include "scope/xy_view.h"
#include "shell/program.h"
#include "shell/tools/demo_settings.h"
#include "shell/tools/resident_memory.h"

namespace {

// Milliseconds since the process was started by the kernel (10 ms resolution), so that the
// figure includes loading the libraries before main.
long MsSinceProcessStart() {
  QFile stat("/proc/self/stat");
  QFile uptime("/proc/uptime");
  if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  const double start_s = fields.value(19).toDouble() / 100.0;  // field 22, clock ticks
  const double now_s = uptime.readAll().split(' ').value(0).toDouble();
  return static_cast<long>((now_s - start_s) * 1000.0);
}

void Settle(velmax::VelmaxApplication& app) {
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) app.processEvents(QEventLoop::AllEvents, 20);
}

// Runs the event loop until `done` holds or `limit_ms` has passed; false at the limit.
bool RunUntil(velmax::VelmaxApplication& app, const std::function<bool()>& done, int limit_ms) {
  QElapsedTimer wait;
  wait.start();
  while (!done()) {
    if (wait.elapsed() > limit_ms) return false;
    app.processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

QString SimProgram() {
  const QString given = qEnvironmentVariable("VELMAX_SIM_PROGRAM");
  if (!given.isEmpty()) return given;
  const QString beside = QCoreApplication::applicationDirPath() + "/norvane-sim";
  if (QFileInfo(beside).isExecutable()) return beside;
  return QStandardPaths::findExecutable("norvane-sim");
}

// The virtual instrument on a port of its own choice on 127.0.0.1; its port, 0 when it did
// not get ready.
std::uint16_t StartSim(velmax::VelmaxApplication& app, QProcess& sim) {
  const QString program = SimProgram();
  if (program.isEmpty()) return 0;
  sim.setProgram(program);
  sim.setArguments({"--udp", "127.0.0.1:0", "--print-port", "0"});
  sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  sim.start();
  QByteArray said;
  RunUntil(
      app,
      [&] {
        said += sim.readAllStandardOutput();
        return said.contains("norvane-sim: ready") || sim.state() == QProcess::NotRunning;
      },
      30000);
  const QRegularExpressionMatch port =
      QRegularExpression("norvane-sim: udp 127\\.0\\.0\\.1:(\\d+)").match(QString::fromUtf8(said));
  return said.contains("norvane-sim: ready") && port.hasMatch()
             ? static_cast<std::uint16_t>(port.captured(1).toUInt())
             : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer since_start;
  since_start.start();
  velmax::VelmaxApplication app(argc, argv);
  app.setApplicationName("Norvane");
  // VELMAX_SCREENSHOT_LANGUAGE=en: the English window, its pictures named en-*.png.
  const velmax::Language language =
      velmax::ParseLanguage(qEnvironmentVariable("VELMAX_SCREENSHOT_LANGUAGE").toStdString())
          .value_or(velmax::Language::kChinese);
  const velmax::ProgramLanguage program_language(language);
  const QString prefix = language == velmax::Language::kEnglish ? "en-" : "";
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs");
  QDir().mkpath(out);

  QProcess sim;
  const std::uint16_t sim_port = StartSim(app, sim);
  if (sim_port == 0) {
    std::fprintf(stderr, "norvane-sim did not start (set VELMAX_SIM_PROGRAM)\n");
    return 1;
  }
  velmax::DemoProgram program(app, sim_port);
  if (!program.Started()) return 1;
  velmax::TForm1& form = program.Form1();
  form.show();
  RunUntil(
      app, [&] { return form.windowHandle() && form.windowHandle()->isExposed(); }, 20000);
  const qint64 shown_ms = since_start.elapsed();
  const long shown_since_exec_ms = MsSinceProcessStart();
  const long rss_after_start = velmax::ResidentKiB();

  // Real captures: acquisition started as the user starts it, the pictures taken once the
  // instrument's captures have been drawn and its readings have come.
  velmax::ScopeModule& scope = form.Scope();
  int drawn = 0;
  QObject::connect(&scope, &velmax::ScopeModule::CaptureDrawn, &app, [&drawn] { ++drawn; });
  // The generator's sine on CH1 (the instrument plays its output there), then acquisition.
  if (auto* generator = form.findChild<QPushButton*>("ButtonSqrStart")) generator->click();
  auto* start = form.findChild<QPushButton*>("ButtonStartDSO");
  if (start == nullptr) return 1;
  start->click();
  auto wait_for_captures = [&](int more) {
    const int until = drawn + more;
    if (!RunUntil(
            app, [&] { return drawn >= until; }, 60000)) {
      std::fprintf(stderr, "no capture drawn from the virtual instrument\n");
      return false;
    }
    return true;
  };
  if (!wait_for_captures(3)) return 1;

  auto settle_and_save = [&](const QString& name) {
    Settle(app);
    form.grab().save(out + '/' + prefix + name + ".png");
  };
  const char* const names[] = {"scope", "logic", "lua", "system"};
  QTabWidget* tabs = form.PageControl();
  for (int i = 0; i < tabs->count() && i < 4; ++i) {
    tabs->setCurrentIndex(i);
    settle_and_save(names[i]);
  }
  // The scope tab's other side pages: the outputs and the readings.
  const char* const side_names[] = {"scope-outputs", "scope-readings"};
  if (auto* side = form.findChild<QTabWidget*>("ScopeSideTabs")) {
    tabs->setCurrentIndex(0);
    for (int i = 1; i < side->count() && i < 3; ++i) {
      side->setCurrentIndex(i);
      settle_and_save(side_names[i - 1]);
    }
    side->setCurrentIndex(0);
  }
  tabs->setCurrentIndex(0);
  velmax::ScopeViews& views = form.Captures().Views();
  const struct {
    velmax::ScopeView view;
    const char* name;
  } views_shown[] = {{velmax::ScopeView::SpectrumBelow, "spectrum"}, {velmax::ScopeView::Xy, "xy"}};
  for (const auto& v : views_shown) {
    views.SetView(v.view);
    views.Xy().SetEqualScales(v.view == velmax::ScopeView::Xy);
    if (!wait_for_captures(2)) return 1;
    settle_and_save(v.name);
  }
  views.SetView(velmax::ScopeView::Time);
  // The calibration window, as "模拟量校准" opens it.
  form.Button20Click();
  if (auto* calib = form.findChild<QWidget*>("FormCalib")) {
    RunUntil(
        app, [&] { return calib->windowHandle() && calib->windowHandle()->isExposed(); }, 20000);
    Settle(app);
    calib->grab().save(out + '/' + prefix + "calibration.png");
    calib->close();
  }
  if (auto* stop = form.findChild<QPushButton*>("ButtonStopDSO")) stop->click();
  std::printf(
      "main_to_shown_ms %lld\nexec_to_shown_ms %ld\nrss_after_start_kib %ld\n"
      "rss_after_tabs_kib %ld\n",
      static_cast<long long>(shown_ms), shown_since_exec_ms, rss_after_start,
      velmax::ResidentKiB());
  form.close();
  sim.terminate();
  sim.waitForFinished(10000);
  return 0;
}
