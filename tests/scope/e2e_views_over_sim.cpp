// SPDX-License-Identifier: GPL-3.0-or-later
// The views of the "示波器" tab in the real main window against the virtual instrument over
// loopback UDP, with the generator's 1 kHz sine of 4 Vpp on CH1 and the instrument's 1 kHz
// square of 0 to 2 V on CH2: the spectrum's peaks, cursors and averaging, the math trace
// CH1 − CH2 sample for sample and in the table, the XY view with equal scales, and reference
// traces that stay while new captures arrive.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/capture_csv.h"
#include "core/measurements.h"
#include "qcustomplot.h"
#include "scope/capture_tools.h"
#include "scope/reference_traces.h"
#include "scope/scope_module.h"
#include "scope/scope_views.h"
#include "scope/spectrum_view.h"
#include "scope/xy_view.h"
#include "shell/link_fixture.h"
#include "sim_server.h"
#include "windows_over_sim.h"

namespace velmax {
namespace {

constexpr int kDeadlineMs = 30000;

class ViewsOverSim : public testing::WindowsOverSim {
 protected:
  // The generator's sine on CH1, "1M" and "16K" (16 periods), acquisition running.
  void StartSineCaptures() {
    CreateWindows(sim_.Port());
    form1_->show();
    QObject::connect(&form1_->Scope(), &ScopeModule::CaptureDrawn, [this] { ++drawn_; });
    Outputs().SetWave("1-正弦波");
    Outputs().VppBox()->setCurrentText("4000");
    Outputs().OffsetBox()->setCurrentText("0");
    Outputs().FrequencyBox()->setCurrentText("1000");
    Outputs().Start();
    Scope().SetRate("1M");
    Scope().SetDepth("16K");
    Scope().StartAcquisition();
    // The first capture may have been taken before the instrument had the generator or rate.
    WaitForCaptures(2);
  }
  void WaitForCaptures(int more) {
    const int until = drawn_ + more;
    ASSERT_TRUE(testing::PumpUntil([&] { return drawn_ >= until; }, kDeadlineMs));
  }
  ScopeViews& Views() { return form1_->Captures().Views(); }
  std::vector<double> Levels(ChartView& chart, int series) {
    std::vector<double> levels;
    for (int i = 0; i < chart.PointCount(series); ++i) levels.push_back(chart.Point(series, i).y());
    return levels;
  }

  testing::SimServer sim_;
  int drawn_ = 0;
};

TEST_F(ViewsOverSim, SpectrumPeaksCursorsAndAveraging) {
  StartSineCaptures();
  ScopeViews& views = Views();
  SpectrumView& spectrum = views.Spectrum();
  EXPECT_FALSE(spectrum.Panel()->isVisible());
  Scope().SetView("波形 + 频谱（下方）");
  EXPECT_TRUE(spectrum.Panel()->isVisible());
  EXPECT_EQ(form1_->Scope().ViewSplitter().orientation(), Qt::Vertical);
  WaitForCaptures(1);

  // Each channel's peak at 1 kHz within a bin, at the tone's RMS within 0.5 dB: the sine's
  // 2 V amplitude, the square's fundamental of 4 / pi times its half height of 1 V.
  const struct {
    int channel;
    double dbv;
  } expected[] = {{1, 20 * std::log10(2.0 / std::sqrt(2.0))},
                  {2, 20 * std::log10(4.0 / M_PI / std::sqrt(2.0))}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.channel);
    const Spectrum& shown = spectrum.Shown(e.channel);
    ASSERT_EQ(shown.rms.size(), 8193u);
    EXPECT_DOUBLE_EQ(shown.bin_hz, 1e6 / 16384);
    const std::optional<SpectrumPeak> peak = spectrum.Peak(e.channel);
    ASSERT_TRUE(peak);
    EXPECT_NEAR(peak->frequency_hz, 1000.0, shown.bin_hz);
    EXPECT_NEAR(SpectrumLevel(peak->rms, SpectrumUnit::Dbv), e.dbv, 0.5);
    EXPECT_EQ(spectrum.PeakLabel(e.channel)->text().toStdString(),
              "CH" + std::to_string(e.channel) + " 峰值 " + FrequencyText(peak->frequency_hz) +
                  " " + SpectrumLevelText(peak->rms, SpectrumUnit::Dbv));
    // The bins: 0 to half the capture's rate, every one drawn in dBV.
    ChartView& chart = spectrum.Chart();
    const int series = spectrum.Series(e.channel);
    ASSERT_EQ(chart.PointCount(series), 8193);
    EXPECT_EQ(chart.Point(series, 8192).x(), 500000.0);
    EXPECT_DOUBLE_EQ(chart.Point(series, peak->bin).y(),
                     SpectrumLevel(shown.rms[peak->bin], SpectrumUnit::Dbv));
  }
  // The axis shows the span of interest: the 1 kHz tone stands clear of the left edge.
  const double span = spectrum.Chart().AxisMaximum(ChartAxis::Bottom);
  EXPECT_EQ(spectrum.Chart().AxisMinimum(ChartAxis::Bottom), 0.0);
  EXPECT_GE(spectrum.Peak(2)->frequency_hz / span, 0.04) << span;
  EXPECT_LE(span, 500000.0);

  // F1 placed by a click once armed, F2 by its box: both read each channel at their bin.
  ChartView& chart = spectrum.Chart();
  spectrum.CursorButton(1)->click();
  spectrum.ChartPressed(Qt::LeftButton,
                        QPoint(static_cast<int>(chart.xAxis->coordToPixel(1000.0)), 50));
  EXPECT_FALSE(spectrum.CursorButton(1)->isChecked());
  EXPECT_NEAR(spectrum.CursorFrequency(1), 1000.0, 2 * 500000.0 / chart.axisRect()->width());
  spectrum.CursorBox(2)->setValue(3000.0);
  const Spectrum& ch1 = spectrum.Shown(1);
  const std::string f2 = spectrum.CursorLabel(2)->text().toStdString();
  EXPECT_EQ(f2, FrequencyText(3000.0) + " CH1 " +
                    SpectrumLevelText(ch1.rms[ch1.BinAt(3000.0)], SpectrumUnit::Dbv) + " CH2 " +
                    SpectrumLevelText(spectrum.Shown(2).rms[ch1.BinAt(3000.0)], SpectrumUnit::Dbv));

  // Volts: the peak reads the RMS itself; averaging over 4 captures fills up to 4.
  Scope().SetSpectrumUnit("V");
  EXPECT_NEAR(chart.Point(spectrum.Series(1), spectrum.Peak(1)->bin).y(),
              ch1.rms[spectrum.Peak(1)->bin], 1e-12);
  Scope().SetSpectrumAverage("4");
  WaitForCaptures(5);
  EXPECT_EQ(spectrum.Shown(1).averaged, 4);
  EXPECT_NEAR(SpectrumLevel(spectrum.Peak(1)->rms, SpectrumUnit::Dbv), expected[0].dbv, 0.5);

  // Hidden again: the view no longer computes.
  Scope().SetView("波形");
  EXPECT_FALSE(spectrum.Panel()->isVisible());
  EXPECT_FALSE(spectrum.Active());
  Scope().Stop();
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
}

TEST_F(ViewsOverSim, MathTraceXyAndReferences) {
  StartSineCaptures();
  ScopeModule& scope = form1_->Scope();
  ScopeViews& views = Views();
  ChartView& chart1 = scope.Chart1();

  // CH1 − CH2: sample for sample the difference of the two drawn traces, which are a capture
  // the instrument served; measured in the table's own row.
  Scope().SetMath("CH1 − CH2");
  WaitForCaptures(1);
  EXPECT_TRUE(chart1.SeriesVisible(views.MathSeries()));
  EXPECT_TRUE(chart1.AxisShown(ChartAxis::Math));
  const std::vector<float> ch1 = Trace(scope.WaveCH1());
  const std::vector<float> ch2 = Trace(scope.WaveCH2());
  const std::vector<float> math = Trace(views.MathSeries());
  ASSERT_EQ(ch1.size(), 16384u);
  ASSERT_EQ(math.size(), ch1.size());
  bool served = false;
  for (const testing::SimServer::Served& capture : sim_.LastCaptures()) {
    served = served || std::equal(ch1.begin(), ch1.end(), capture.ch1.begin());
  }
  EXPECT_TRUE(served);
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < math.size(); ++i) mismatches += math[i] != ch1[i] - ch2[i];
  EXPECT_EQ(mismatches, 0u);
  auto* table = Scope().MeasurementTable();
  EXPECT_FALSE(table->isRowHidden(2));
  const ChannelMeasurements& measured =
      form1_->Captures().Measurements().Measured(MeasurementTable::kMathRow);
  const ChannelMeasurements expected = MeasureChannel(math.data(), math.size(), 1e6);
  EXPECT_EQ(measured.samples, 16384u);
  EXPECT_DOUBLE_EQ(measured.vpp, expected.vpp);
  EXPECT_EQ(table->item(2, static_cast<int>(MeasurementRow::Rms))->text().toStdString(),
            MeasurementText(expected, MeasurementRow::Rms, "V"));
  // Its own scale: the math axis, not the channels'.
  Scope().MathScaleBox()->setCurrentText("±5");
  EXPECT_EQ(chart1.AxisMaximum(ChartAxis::Math), 5.0);
  EXPECT_EQ(chart1.SeriesLevelAxis(views.MathSeries()), ChartAxis::Math);
  Scope().SetMath("关");
  EXPECT_FALSE(chart1.SeriesVisible(views.MathSeries()));
  EXPECT_TRUE(table->isRowHidden(2));

  // XY: every sample of the capture, CH1 across, CH2 up; equal scales give both axes the same
  // volts per pixel.
  Scope().SetView("波形 + XY");
  XyView& xy = views.Xy();
  EXPECT_TRUE(xy.Panel()->isVisible());
  WaitForCaptures(1);
  EXPECT_EQ(xy.PointCount(), 16384);
  Scope().XyEqualScaleBox()->setChecked(true);
  xy.Chart().replot();
  QCPAxisRect* rect = xy.Chart().axisRect();
  const double across = xy.Chart().xAxis->range().size() / rect->width();
  const double up = xy.Chart().yAxis->range().size() / rect->height();
  EXPECT_NEAR(across / up, 1.0, 1e-9);
  EXPECT_GE(xy.Chart().xAxis->range().upper, 14.0 - 1e-9);  // the ±13.8 V range fits both ways
  EXPECT_GE(xy.Chart().yAxis->range().upper, 14.0 - 1e-9);

  // "保存为参考": the drawn capture stays drawn, dimmed, while new captures arrive.
  ReferenceTraces& refs = views.References();
  Scope().SaveReference();
  ASSERT_TRUE(refs.Used(0));
  EXPECT_EQ(Scope().ReferenceSlotBox()->currentText(), "REF2");  // on to the free one
  const std::vector<double> kept = Levels(chart1, refs.Series(0, 1));
  const std::vector<float> live_then = Trace(scope.WaveCH1());
  ASSERT_EQ(kept.size(), 16384u);
  EXPECT_TRUE(Scope().ReferenceLabel(1)->text().startsWith("REF1：")) << "caption";
  EXPECT_TRUE(Scope().ReferenceLabel(1)->text().contains("1M 16384点"));
  WaitForCaptures(2);
  EXPECT_NE(Trace(scope.WaveCH1()), live_then) << "the instrument's noise differs per capture";
  EXPECT_EQ(Levels(chart1, refs.Series(0, 1)), kept);
  EXPECT_TRUE(chart1.SeriesVisible(refs.Series(0, 1)));
  EXPECT_TRUE(chart1.SeriesVisible(refs.Series(0, 2)));

  // "载入参考" of an exported capture into REF2: the file's samples, the file's settings.
  dialogs_.next_save_name = FilePath("capture.csv");
  Scope().ExportData();
  const std::vector<float> exported = form1_->Captures().Export().Last().ch2;
  dialogs_.next_file_name = FilePath("capture.csv");
  Scope().LoadReference();
  ASSERT_TRUE(refs.Used(1)) << dialogs_.messages.join('\n').toStdString();
  const std::vector<double> loaded = Levels(chart1, refs.Series(1, 2));
  ASSERT_EQ(loaded.size(), exported.size());
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), exported.begin()));
  EXPECT_EQ(refs.Reference(1).info.sample_rate_index, 12);
  // Two at most: a save goes into the chosen slot, replacing what it held.
  Scope().SetReferenceSlot("REF1");
  Scope().SaveReference();
  EXPECT_NE(Levels(chart1, refs.Series(0, 1)), kept);
  Scope().ClearReference();
  EXPECT_FALSE(refs.Used(0));
  EXPECT_FALSE(chart1.SeriesVisible(refs.Series(0, 1)));
  EXPECT_TRUE(refs.Used(1));

  // A file that is not a capture: refused with its reason, REF2 unchanged.
  WriteFile("notes.csv", "hello\n");
  dialogs_.next_file_name = FilePath("notes.csv");
  Scope().SetReferenceSlot("REF2");
  Scope().LoadReference();
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(dialogs_.messages[0].startsWith("notes.csv 不是波形文件："))
      << dialogs_.messages[0].toStdString();
  EXPECT_EQ(Levels(chart1, refs.Series(1, 2)), loaded);
  Scope().Stop();
}

}  // namespace
}  // namespace velmax
