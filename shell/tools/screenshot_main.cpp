// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the real main window with settings of its own (USB link, port closed, address
// 127.0.0.1: nothing is sent anywhere), saves each tab as a PNG in the folder given as the
// first argument, and prints the start-up time and the resident memory.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWindow>
#include <cstdio>

#include "platform/dialogs.h"
#include "platform/velmax_application.h"
#include "platform/translation.h"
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

  QTemporaryDir settings;
  velmax::ProgramOptions options;
  if (!velmax::UseDemoSettings(settings.path(), options)) return 1;
  velmax::QtDialogs dialogs;
  app.SetDialogs(&dialogs);
  velmax::Program program(dialogs, options);
  program.Start();
  velmax::TForm1& form = program.Form1();
  form.show();
  QElapsedTimer wait;
  wait.start();
  while (!(form.windowHandle() && form.windowHandle()->isExposed()) && wait.elapsed() < 20000) {
    app.processEvents(QEventLoop::AllEvents, 50);
  }
  const qint64 shown_ms = since_start.elapsed();
  const long shown_since_exec_ms = MsSinceProcessStart();
  const long rss_after_start = velmax::ResidentKiB();

  auto settle_and_save = [&](const QString& name) {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) app.processEvents(QEventLoop::AllEvents, 20);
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
  std::printf(
      "main_to_shown_ms %lld\nexec_to_shown_ms %ld\nrss_after_start_kib %ld\n"
      "rss_after_tabs_kib %ld\n",
      static_cast<long long>(shown_ms), shown_since_exec_ms, rss_after_start,
      velmax::ResidentKiB());
  form.close();
  return 0;
}
