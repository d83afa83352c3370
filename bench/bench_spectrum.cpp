// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum view of both channels of a capture: SpectrumView::Show (each channel windowed,
// transformed by FFTW, averaged, its levels loaded into ChartSpectrum) and the repaint of the
// chart, on the offscreen platform, next to a bare client in the same run (one FFTW plan,
// the Hann window, magnitudes in dBV, a bare QCustomPlot with two graphs of the bins). Prints
// the median times at 2 x 16K, 2 x 131,072 and 2 x 262,144 points against the 10 ms refresh,
// and those of the XY view of the same captures.
#include <fftw3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "core/spectrum.h"
#include "qcustomplot.h"
#include "scope/chart_view.h"
#include "scope/drawn_capture.h"
#include "scope/spectrum_view.h"
#include "scope/xy_view.h"

namespace {

// Both spectrum charts get this pixel size, so their repaint times compare like with like; the XY
// chart is a square with kHeight as its side.
constexpr int kWidth = 1280;
constexpr int kHeight = 400;
// The view reads the rate from the capture as this index, while Samples and Bare work from kRate,
// so the two must change together.
constexpr int kRateIndex = 12;  // 1M
constexpr double kRate = 1e6;
constexpr double kPi = 3.14159265358979323846;

// Medians in milliseconds; for the XY view compute_ms holds the time of its Show.
struct Figures {
  double compute_ms;
  double replot_ms;
};

// Takes a copy, so sorting leaves the caller's list alone. It needs at least one value; 41 values
// give the one at index 20, and an even count gives the upper of the middle two.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// A sine of amplitude 2 at `hz`, plus a ripple of 0.01 that advances 1.7 rad per sample whatever
// `hz` is, which at 1 MHz lies near 270.6 kHz.
std::vector<float> Samples(std::size_t n, double hz, double phase) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    v[i] = static_cast<float>(2.0 * std::sin(2 * kPi * hz * i / kRate + phase) +
                              0.01 * std::sin(i * 1.7));
  }
  return v;
}

Figures Ours(const velmax::DrawnCapture& capture, int reps) {
  QWidget window;
  velmax::SpectrumView view(&window);
  view.Panel()->resize(kWidth, kHeight);
  window.resize(kWidth + 20, kHeight + 20);
  window.show();
  view.SetActive(true);
  view.Show(capture);  // the plan for this length, made once
  // One repaint outside the timing, so that the cost of the first one stays out of the median.
  view.Chart().replot(QCustomPlot::rpImmediateRefresh);
  std::vector<double> computes, replots;
  for (int r = 0; r < reps; ++r) {
    QElapsedTimer t;
    t.start();
    view.Show(capture);
    computes.push_back(Ms(t));
    t.restart();
    // An immediate refresh paints before it returns, so the timer covers it; a queued one would
    // wait for an event loop that is not run here.
    view.Chart().replot(QCustomPlot::rpImmediateRefresh);
    replots.push_back(Ms(t));
  }
  return {Median(computes), Median(replots)};
}

Figures Bare(const velmax::DrawnCapture& capture, int reps) {
  const std::size_t n = capture.ch1.size();
  // A real transform of n points has n / 2 + 1 distinct bins, 8193 for 16384.
  const std::size_t bins = n / 2 + 1;
  float* in = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
  auto* out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * bins));
  // The plan is tied to these two buffers, so each channel is copied through `in` and read from
  // `out` before the next one runs. Planning stays outside the timing.
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
  std::vector<float> window(n);
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Dividing by n makes the window periodic, and its sum comes to n / 2, 8192 for 16384 points.
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * i / n));
    sum += window[i];
  }
  QCustomPlot plot;
  plot.resize(kWidth, kHeight);
  plot.show();
  QCPGraph* graphs[2] = {plot.addGraph(), plot.addGraph()};
  for (QCPGraph* g : graphs) g->setAdaptiveSampling(true);
  plot.xAxis->setRange(0, kRate / 2);
  plot.yAxis->setRange(-140, 30);
  plot.replot(QCustomPlot::rpImmediateRefresh);
  const std::vector<float>* channels[2] = {&capture.ch1, &capture.ch2};
  std::vector<double> computes, replots;
  for (int r = 0; r < reps; ++r) {
    QElapsedTimer t;
    t.start();
    for (int c = 0; c < 2; ++c) {
      const std::vector<float>& s = *channels[c];
      for (std::size_t i = 0; i < n; ++i) in[i] = s[i] * window[i];
      fftwf_execute(plan);
      QVector<QCPGraphData> points(static_cast<int>(bins));
      for (std::size_t k = 0; k < bins; ++k) {
        // A sine of amplitude A centred on a bin has magnitude A * sum / 2 there, so this factor
        // yields A / sqrt(2): amplitude 2 gives 1.414 V rms, about 3 dBV.
        const double rms = std::hypot(out[k][0], out[k][1]) * std::sqrt(2.0) / sum;
        // A zero bin has no logarithm and is put at -200, below the axis's lower end of -140.
        points[static_cast<int>(k)] =
            QCPGraphData(k * kRate / n, rms > 0 ? 20 * std::log10(rms) : -200);
      }
      // Keys rise with k, so `true` (already sorted) spares a sort inside the timed part.
      graphs[c]->data()->set(points, true);
    }
    computes.push_back(Ms(t));
    t.restart();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    replots.push_back(Ms(t));
  }
  fftwf_destroy_plan(plan);
  fftwf_free(out);
  fftwf_free(in);
  return {Median(computes), Median(replots)};
}

// The XY view of the same capture: both channels' samples into ChartXY, then its repaint.
Figures Xy(const velmax::DrawnCapture& capture, int reps) {
  QWidget window;
  velmax::XyView view(&window);
  view.Panel()->resize(kHeight, kHeight);
  window.resize(kHeight + 20, kHeight + 20);
  window.show();
  view.SetActive(true);
  std::vector<double> loads, replots;
  for (int r = 0; r < reps; ++r) {
    QElapsedTimer t;
    t.start();
    view.Show(capture, 14.0, 14.0);
    loads.push_back(Ms(t));
    t.restart();
    view.Chart().replot(QCustomPlot::rpImmediateRefresh);
    replots.push_back(Ms(t));
  }
  return {Median(loads), Median(replots)};
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf(
      "Spectrum of both channels, %dx%d chart, Hann, dBV, median ms (compute = both "
      "channels transformed and loaded, replot = one repaint); the refresh tick is 10 ms\n",
      kWidth, kHeight);
  std::printf("%-14s %10s %10s %10s | %10s %10s %10s\n", "points", "Show", "replot", "sum",
              "bare fft", "bare plot", "bare sum");
  // Filled in the loop below and printed after it, so the spectrum table is not interrupted.
  std::map<std::size_t, Figures> xy;
  for (std::size_t n : {std::size_t{16384}, std::size_t{131072}, std::size_t{262144}}) {
    // Fewer repeats for the long captures; both counts are odd, so the median is a measured value.
    const int reps = n > 100000 ? 15 : 41;
    velmax::DrawnCapture capture;
    capture.info.sample_rate_index = kRateIndex;
    capture.info.sample_count = static_cast<std::uint32_t>(n);
    capture.ch1 = Samples(n, 1000.0, 0.0);
    capture.ch2 = Samples(n, 3300.0, 1.0);
    capture.ch1_drawn = capture.ch2_drawn = true;
    const Figures ours = Ours(capture, reps);
    const Figures bare = Bare(capture, reps);
    std::printf("2 x %-10zu %10.3f %10.3f %10.3f | %10.3f %10.3f %10.3f\n", n, ours.compute_ms,
                ours.replot_ms, ours.compute_ms + ours.replot_ms, bare.compute_ms, bare.replot_ms,
                bare.compute_ms + bare.replot_ms);
    xy[n] = Xy(capture, reps);
  }
  std::printf("\nXY view of the same captures, %dx%d chart, median ms\n", kHeight, kHeight);
  std::printf("%-14s %10s %10s %10s\n", "points", "Show", "replot", "sum");
  for (const auto& [n, f] : xy) {
    std::printf("2 x %-10zu %10.3f %10.3f %10.3f\n", n, f.compute_ms, f.replot_ms,
                f.compute_ms + f.replot_ms);
  }
  return 0;
}
