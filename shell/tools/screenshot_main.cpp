// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the real main window with settings of its own (USB link, port closed, address
// 127.0.0.1: nothing is sent anywhere), saves each tab as a PNG in the folder given as the
// first argument, then the oscilloscope tab with the spectrum view and with the XY view of a
// demonstration capture (the signals the virtual instrument plays: the generator's 1 kHz sine
// of 4 Vpp on CH1 and the 1 kHz square of 0 to 2 V on CH2, with a little noise), and prints the
// start-up time and the resident memory.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTextStream>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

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

// 16K samples at 1M of the virtual instrument's two signals, drawn as a capture is drawn.
void ShowDemoCapture(velmax::TForm1& form) {
  constexpr std::uint32_t kSamples = 16384;
  constexpr int kRate1M = 12;
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<float> ch1(kSamples), ch2(kSamples);
  for (std::uint32_t i = 0; i < kSamples; ++i) {
    const double phase = std::fmod(i / 1000.0, 1.0);
    ch1[i] = static_cast<float>(2.0 * std::sin(2 * 3.14159265358979 * phase) + noise(random));
    ch2[i] = static_cast<float>((phase < 0.5 ? 2.0 : 0.0) + noise(random));
  }
  velmax::ScopeModule& scope = form.Scope();
  scope.Display().DrawChannel(1, ch1.data(), kSamples, kRate1M);
  scope.Display().DrawChannel(2, ch2.data(), kSamples, kRate1M);
  scope.Chart1().SetAxisRange(velmax::ChartAxis::Bottom, 0, kSamples);
  velmax::CaptureCsvInfo info;
  info.sample_rate_index = kRate1M;
  info.sample_count = kSamples;
  info.ch1_range_index = 2;  // "±3.2V": the XY view over the signals' own size
  info.ch2_range_index = 2;
  form.Captures().Export().KeepCapture(info, ch1.data(), ch2.data());
  form.Captures().Views().Show();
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

  velmax::DemoProgram program(app);
  if (!program.Started()) return 1;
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
    ShowDemoCapture(form);
    settle_and_save(v.name);
  }
  std::printf(
      "main_to_shown_ms %lld\nexec_to_shown_ms %ld\nrss_after_start_kib %ld\n"
      "rss_after_tabs_kib %ld\n",
      static_cast<long long>(shown_ms), shown_since_exec_ms, rss_after_start,
      velmax::ResidentKiB());
  form.close();
  return 0;
}
