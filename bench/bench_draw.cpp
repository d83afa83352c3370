// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing a capture of both channels: DrawChannel for CH1 and CH2 and the repaint of Chart1,
// next to a bare QCustomPlot given the same points (two graphs, adaptive sampling on, the
// points set as one sorted vector) in the same run. Prints the median load and replot times
// at 2 x 1K, 2 x 16K and 2 x 262,144 points, on the offscreen platform, and the ratio of the
// sums (goal at 2 x 1K: within 1.2). `bench_draw 1024 2000` draws only 2 x 1K, 2000 times
// (for a profiler).
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/scope_tables.h"
#include "qcustomplot.h"
#include "scope/wave_display.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRateIndex = 12;     // 1M: one sample per microsecond
constexpr double kLevelSpan = 14;  // both level axes from -14 to 14 V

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

// The program's display: WaveDisplay's Chart1 in a window of its own.
class OursChart {
 public:
  OursChart(const std::vector<float>& ch1, const std::vector<float>& ch2)
      : ch1_(ch1), ch2_(ch2), display_(&window_) {
    display_.Panel()->resize(kWidth, kHeight);
    window_.resize(kWidth + 20, kHeight + 20);
    window_.show();
    const double span = ch1.size() * velmax::scope::TimeStepUs(kRateIndex);
    display_.Chart1().SetAxisRange(velmax::ChartAxis::Bottom, 0, span);
    // The level axes of the bare plot: the same view of the same points.
    display_.Chart1().SetAxisRange(velmax::ChartAxis::Left, -kLevelSpan, kLevelSpan);
    display_.Chart1().SetAxisRange(velmax::ChartAxis::Right, -kLevelSpan, kLevelSpan);
    display_.Chart1().replot(QCustomPlot::rpImmediateRefresh);
  }
  Figures Draw() {
    const auto n = static_cast<std::uint32_t>(ch1_.size());
    QElapsedTimer t;
    t.start();
    display_.DrawChannel(1, ch1_.data(), n, kRateIndex);
    display_.DrawChannel(2, ch2_.data(), n, kRateIndex);
    const double load = Ms(t);
    t.restart();
    display_.Chart1().replot(QCustomPlot::rpImmediateRefresh);
    return {load, Ms(t)};
  }

 private:
  const std::vector<float>& ch1_;
  const std::vector<float>& ch2_;
  QWidget window_;
  velmax::WaveDisplay display_;
};

// A bare QCustomPlot: two graphs, adaptive sampling on, the points set as one sorted vector.
class BareChart {
 public:
  BareChart(const std::vector<float>& ch1, const std::vector<float>& ch2) : channels_{&ch1, &ch2} {
    plot_.resize(kWidth, kHeight);
    plot_.show();
    graphs_[0] = plot_.addGraph(plot_.xAxis, plot_.yAxis);
    graphs_[1] = plot_.addGraph(plot_.xAxis, plot_.yAxis2);
    plot_.yAxis2->setVisible(true);
    for (QCPGraph* g : graphs_) g->setAdaptiveSampling(true);
    plot_.xAxis->setRange(0, ch1.size() * velmax::scope::TimeStepUs(kRateIndex));
    plot_.yAxis->setRange(-kLevelSpan, kLevelSpan);
    plot_.yAxis2->setRange(-kLevelSpan, kLevelSpan);
    plot_.replot(QCustomPlot::rpImmediateRefresh);
  }
  Figures Draw() {
    const double step = velmax::scope::TimeStepUs(kRateIndex);
    QElapsedTimer t;
    t.start();
    for (int c = 0; c < 2; ++c) {
      const std::vector<float>& s = *channels_[c];
      QVector<QCPGraphData> points(static_cast<int>(s.size()));
      for (std::size_t i = 0; i < s.size(); ++i) {
        points[static_cast<int>(i)] = QCPGraphData(i * step, s[i]);
      }
      graphs_[c]->data()->set(points, true);
    }
    const double load = Ms(t);
    t.restart();
    plot_.replot(QCustomPlot::rpImmediateRefresh);
    return {load, Ms(t)};
  }

 private:
  const std::vector<float>* channels_[2];
  QCustomPlot plot_;
  QCPGraph* graphs_[2] = {nullptr, nullptr};
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf(
      "Draw of both channels, %dx%d chart, median ms (load = both channels' points, "
      "replot = one repaint)\n",
      kWidth, kHeight);
  std::printf("%-14s %10s %10s %10s | %10s %10s %10s | %6s\n", "points", "DrawChan", "replot",
              "sum", "bare load", "bare plot", "bare sum", "ratio");
  std::vector<std::size_t> sizes = {1024, 16384, 262144};
  if (argc > 1) sizes = {static_cast<std::size_t>(std::atol(argv[1]))};
  const int chosen_reps = argc > 2 ? std::atoi(argv[2]) : 0;
  for (std::size_t n : sizes) {
    const int reps = chosen_reps > 0 ? chosen_reps : (n > 100000 ? 32 : 240);
    const std::vector<float> ch1 = Samples(n, 0.0), ch2 = Samples(n, 1.0);
    OursChart ours(ch1, ch2);
    BareChart bare(ch1, ch2);
    // In turns of a few draws each (a draw right after the other chart's finds the caches
    // cold), so that a change of the machine's load falls on both alike.
    constexpr int kTurn = 8;
    std::vector<double> loads, replots, bare_loads, bare_replots;
    for (int r = 0; r < reps; r += kTurn) {
      for (int k = 0; k < kTurn; ++k) {
        const Figures o = ours.Draw();
        loads.push_back(o.load_ms);
        replots.push_back(o.replot_ms);
      }
      for (int k = 0; k < kTurn; ++k) {
        const Figures b = bare.Draw();
        bare_loads.push_back(b.load_ms);
        bare_replots.push_back(b.replot_ms);
      }
    }
    const double load = Median(loads), replot = Median(replots);
    const double bare_load = Median(bare_loads), bare_replot = Median(bare_replots);
    std::printf("2 x %-10zu %10.3f %10.3f %10.3f | %10.3f %10.3f %10.3f | %6.2f\n", n, load, replot,
                load + replot, bare_load, bare_replot, bare_load + bare_replot,
                (load + replot) / (bare_load + bare_replot));
  }
  return 0;
}
