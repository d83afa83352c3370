// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing a capture of both channels: DrawChannel for CH1 and CH2 and the repaint of Chart1,
// next to a bare QCustomPlot given the same points (two graphs, adaptive sampling on, the
// points set as one sorted vector) in the same run. Prints the median load and replot times
// at 2 x 1K, 2 x 16K and 2 x 262,144 points, on the offscreen platform.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/scope_tables.h"
#include "qcustomplot.h"
#include "scope/wave_display.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRateIndex = 12;  // 1M: one sample per microsecond

struct Figures {
  double load_ms;
  double replot_ms;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

std::vector<float> Samples(std::size_t n, double phase) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / 1000.0;
    v[i] = static_cast<float>(3.0 * std::sin(t * 6.2831853 + phase) + 0.05 * std::sin(i * 1.7));
  }
  return v;
}

Figures Ours(const std::vector<float>& ch1, const std::vector<float>& ch2, int reps) {
  QWidget window;
  velmax::WaveDisplay display(&window);
  display.Panel()->resize(kWidth, kHeight);
  window.resize(kWidth + 20, kHeight + 20);
  window.show();
  velmax::ChartView& chart = display.Chart1();
  const double span = ch1.size() * velmax::scope::TimeStepUs(kRateIndex);
  chart.SetAxisRange(velmax::ChartAxis::Bottom, 0, span);
  chart.replot(QCustomPlot::rpImmediateRefresh);
  std::vector<double> loads, replots;
  const auto n = static_cast<std::uint32_t>(ch1.size());
  for (int r = 0; r < reps; ++r) {
    QElapsedTimer t;
    t.start();
    display.DrawChannel(1, ch1.data(), n, kRateIndex);
    display.DrawChannel(2, ch2.data(), n, kRateIndex);
    loads.push_back(Ms(t));
    t.restart();
    chart.replot(QCustomPlot::rpImmediateRefresh);
    replots.push_back(Ms(t));
  }
  return {Median(loads), Median(replots)};
}

Figures Bare(const std::vector<float>& ch1, const std::vector<float>& ch2, int reps) {
  QCustomPlot plot;
  plot.resize(kWidth, kHeight);
  plot.show();
  QCPGraph* graphs[2] = {plot.addGraph(plot.xAxis, plot.yAxis),
                         plot.addGraph(plot.xAxis, plot.yAxis2)};
  plot.yAxis2->setVisible(true);
  for (QCPGraph* g : graphs) g->setAdaptiveSampling(true);
  const double step = velmax::scope::TimeStepUs(kRateIndex);
  plot.xAxis->setRange(0, ch1.size() * step);
  plot.yAxis->setRange(-14, 14);
  plot.yAxis2->setRange(-14, 14);
  plot.replot(QCustomPlot::rpImmediateRefresh);
  std::vector<double> loads, replots;
  const std::vector<float>* channels[2] = {&ch1, &ch2};
  for (int r = 0; r < reps; ++r) {
    QElapsedTimer t;
    t.start();
    for (int c = 0; c < 2; ++c) {
      const std::vector<float>& s = *channels[c];
      QVector<QCPGraphData> points(static_cast<int>(s.size()));
      for (std::size_t i = 0; i < s.size(); ++i) {
        points[static_cast<int>(i)] = QCPGraphData(i * step, s[i]);
      }
      graphs[c]->data()->set(points, true);
    }
    loads.push_back(Ms(t));
    t.restart();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    replots.push_back(Ms(t));
  }
  return {Median(loads), Median(replots)};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf(
      "Draw of both channels, %dx%d chart, median ms (load = both channels' points, "
      "replot = one repaint)\n",
      kWidth, kHeight);
  std::printf("%-14s %10s %10s %10s | %10s %10s %10s\n", "points", "DrawChan", "replot", "sum",
              "bare load", "bare plot", "bare sum");
  for (std::size_t n : {std::size_t{1024}, std::size_t{16384}, std::size_t{262144}}) {
    const int reps = n > 100000 ? 15 : 41;
    const std::vector<float> ch1 = Samples(n, 0.0), ch2 = Samples(n, 1.0);
    const Figures ours = Ours(ch1, ch2, reps);
    const Figures bare = Bare(ch1, ch2, reps);
    std::printf("2 x %-10zu %10.3f %10.3f %10.3f | %10.3f %10.3f %10.3f\n", n, ours.load_ms,
                ours.replot_ms, ours.load_ms + ours.replot_ms, bare.load_ms, bare.replot_ms,
                bare.load_ms + bare.replot_ms);
  }
  return 0;
}
