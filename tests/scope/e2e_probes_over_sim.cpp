// SPDX-License-Identifier: GPL-3.0-or-later
// The probes in the real main window against the virtual instrument over loopback UDP: a x10
// probe on CH1 multiplies every number shown and exported for CH1 (trace, axis, the level under
// the pointer, the measurements and their statistics, the trigger level in volts, the capture
// file) and changes no word the instrument receives; "打开波形" shows such a file at its
// factor; a setup keeps the factors, and one written before them loads x1; CH1's current in
// "高侧电流" takes no factor.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QScrollBar>
#include <cmath>
#include <vector>

#include "core/capture_file.h"
#include "core/measurement_statistics.h"
#include "core/measurements.h"
#include "core/setup_file.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"
#include "shell/setup_files.h"
#include "sim_server.h"
#include "support/settled_writes.h"
#include "windows_over_sim.h"

namespace velmax {
namespace {

using testing::Frames;

class ProbesOverSim : public testing::WindowsOverSim {
 protected:
  void StartWindows() {
    CreateWindows(sim_.Port());
    form1_->show();
    form1_->resize(1280, 720);
    QObject::connect(&form1_->Scope(), &ScopeModule::CaptureDrawn, [this] { ++drawn_; });
    Settle();
  }
  void Settle() { testing::Settle(*form1_); }
  Frames WritesSince(std::size_t from) { return testing::WritesSince(sim_.Writes(), from); }
  // Types the trigger level in volts, starts acquisition until a capture is drawn and stops:
  // the writes the instrument received meanwhile.
  Frames TriggerCaptureAndStop(double volts) {
    const std::size_t from = sim_.Writes().size();
    Scope().TriggerVoltsBox()->setValue(volts);
    Settle();
    const int until = drawn_ + 1;
    Scope().StartAcquisition();
    EXPECT_TRUE(testing::PumpUntil([&] { return drawn_ >= until; }, 30000));
    Scope().Stop();
    // At rest, and a capture published before the stop drawn: nothing comes after it.
    EXPECT_TRUE(testing::PumpUntil([&] { return form1_->Commands().CommStep() == 0; }, 30000));
    EXPECT_TRUE(testing::PumpUntil([&] { return !form1_->Commands().WaveReady(); }, 30000));
    Settle();
    return WritesSince(from);
  }
  CaptureFile Export(const char* name) {
    dialogs_.next_save_name = FilePath(name);
    Scope().ExportData();
    const QByteArray bytes = ReadFile(name);
    CaptureFile file;
    EXPECT_EQ(ReadCaptureFile(std::string_view(bytes.constData(), bytes.size()), file), "");
    return file;
  }
  // What CH1 shows: the trace, the axis, the level under the pointer at the pixel of +7 on the
  // x1 axis, the measurements and their statistics, the trigger level.
  struct Shown {
    std::vector<float> trace;
    double axis_min = 0, axis_max = 0;
    double pointer = 0;
    ChannelMeasurements measured;
    MeasurementSummary mean;
    double trigger_volts = 0;
    QString trigger_label;
    double trigger_box = 0;
  };
  Shown Ch1Shown(const QPoint& pointer) {
    ScopeModule& scope = form1_->Scope();
    Shown shown;
    shown.trace = Trace(scope.WaveCH1());
    shown.axis_min = scope.Chart1().AxisMinimum(ChartAxis::Left);
    shown.axis_max = scope.Chart1().AxisMaximum(ChartAxis::Left);
    Scope().MovePointer(pointer);
    shown.pointer = Scope().PointerLevelLabel(1)->text().toDouble();
    shown.measured = form1_->Captures().Measurements().Measured(1);
    shown.mean = form1_->Captures().Statistics().Statistics().Summary(1, MeasurementRow::Mean);
    shown.trigger_volts = form1_->Scope().Acquisition().TriggerVolts();
    shown.trigger_label = Scope().TriggerVoltsLabel()->text();
    shown.trigger_box = Scope().TriggerVoltsBox()->value();
    return shown;
  }

  testing::SimServer sim_;
  int drawn_ = 0;
};

std::vector<float> Times(const std::vector<float>& values, double factor) {
  std::vector<float> scaled;
  for (float v : values) scaled.push_back(static_cast<float>(v * factor));
  return scaled;
}

TEST_F(ProbesOverSim, TenTimesOnCh1MultipliesEveryNumberShownAndExportedAndNoWordSent) {
  StartWindows();
  Scope().SetRate("100K");
  Scope().SetDepth("1K");
  Settle();
  ASSERT_EQ(Scope().ProbeBox(1)->currentText(), "x1");

  // x1: a level of 2 V typed, one capture, stopped; what it shows and exports.
  const Frames at_x1 = TriggerCaptureAndStop(2.0);
  ChartView& chart = form1_->Scope().Chart1();
  const QPoint pointer(chart.width() / 2,
                       static_cast<int>(std::lround(chart.yAxis->coordToPixel(7.0))));
  const Shown x1 = Ch1Shown(pointer);
  const CaptureFile file_x1 = Export("x1.csv");
  ASSERT_EQ(x1.trace.size(), 1024u);
  EXPECT_EQ(x1.axis_max, 14.0);
  EXPECT_EQ(x1.trigger_label, "2.000V");
  EXPECT_NEAR(x1.pointer, 7.0, 0.1);
  EXPECT_FALSE(ReadFile("x1.csv").contains("# probes"));

  // x10 on CH1: the same capture again, every number of CH1 ten times, nothing sent.
  const std::size_t before_probe = sim_.Writes().size();
  const int drawn_before = drawn_;
  Scope().SetProbe(1, "x10");
  Settle();
  EXPECT_EQ(WritesSince(before_probe), Frames{});
  EXPECT_EQ(drawn_, drawn_before) << "no capture came in between";
  const Shown x10 = Ch1Shown(pointer);
  EXPECT_EQ(x10.trace, Times(x1.trace, 10.0));
  EXPECT_EQ(x10.axis_min, -140.0);
  EXPECT_EQ(x10.axis_max, 140.0);
  EXPECT_NEAR(x10.pointer, 10.0 * x1.pointer, 0.02);
  EXPECT_NEAR(x10.measured.vpp, 10.0 * x1.measured.vpp, 1e-4 * x10.measured.vpp + 1e-6);
  EXPECT_NEAR(x10.measured.mean, 10.0 * x1.measured.mean, 1e-4);
  // The statistics start again with the new factor: the one capture, at the tip.
  EXPECT_EQ(x10.mean.count, 1u);
  EXPECT_NEAR(x10.mean.mean, x10.measured.mean, 1e-9);
  // The level the bar holds for 2 V typed (2.0002 V), at the tip.
  EXPECT_NEAR(x10.trigger_volts, 10.0 * x1.trigger_volts, 1e-9);
  EXPECT_EQ(x10.trigger_label, AcquisitionPanel::TriggerVoltsText(10.0 * x1.trigger_volts));
  EXPECT_NEAR(x10.trigger_box, 10.0 * x1.trigger_volts, 0.0005);
  const CaptureFile file_x10 = Export("x10.csv");
  EXPECT_TRUE(ReadFile("x10.csv").contains("\n# probes: ch1 x10, ch2 x1\n"));
  EXPECT_EQ(file_x10.info.ch1_probe, 10.0);
  EXPECT_EQ(file_x10.ch1, Times(file_x1.ch1, 10.0));
  EXPECT_EQ(file_x10.ch2, file_x1.ch2);
  EXPECT_TRUE(form1_->Captures().Export().PictureCaption().contains("探头 CH1 x10 CH2 x1"))
      << form1_->Captures().Export().PictureCaption().toStdString();

  // The same voltage at the input, typed at the tip: 20 V at x10 sends the words of 2 V at x1.
  Scope().TriggerVoltsBox()->setValue(0.0);
  Settle();
  const Frames at_x10 = TriggerCaptureAndStop(20.0);
  ASSERT_GE(at_x1.size(), 3u);  // the level's block, the start's block, the stop
  EXPECT_EQ(at_x10, at_x1);

  // "打开波形" with the probe back at x1: the file is shown at its own factor.
  Scope().SetProbe(1, "x1");
  Settle();
  dialogs_.next_file_name = FilePath("x10.csv");
  Window().OpenCaptureAction()->trigger();
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  EXPECT_EQ(Trace(form1_->Scope().WaveCH1()), file_x10.ch1);
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Left), 140.0);
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Right), 14.0);
}

TEST_F(ProbesOverSim, ASetupKeepsTheFactorsAndOneWrittenBeforeThemLoadsTimesOne) {
  StartWindows();
  Scope().SetProbe(1, "x100");
  Scope().TypeProbe(2, "2.5");
  Settle();
  EXPECT_EQ(Scope().ProbeBox(2)->currentText(), "x2.5");  // shown as the factor that holds
  dialogs_.next_save_name = FilePath("probes");
  Window().SaveSetupAction()->trigger();
  const QByteArray saved = ReadFile("probes.vsetup");
  EXPECT_TRUE(saved.contains("ch1_probe_milli = 100000\n")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("ch2_probe_milli = 2500\n")) << saved.toStdString();

  // A text that is no factor leaves the factor as it was and the box shows it again.
  Scope().TypeProbe(2, "x0");
  EXPECT_EQ(Scope().ProbeBox(2)->currentText(), "x2.5");

  // Back to x1 by hand, then the setup opened: both factors and the axes they place return.
  Scope().SetProbe(1, "x1");
  Scope().SetProbe(2, "x1");
  Settle();
  dialogs_.next_file_name = FilePath("probes.vsetup");
  Window().OpenSetupAction()->trigger();
  Settle();
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  EXPECT_EQ(Scope().ProbeBox(1)->currentText(), "x100");
  EXPECT_EQ(Scope().ProbeBox(2)->currentText(), "x2.5");
  ChartView& chart = form1_->Scope().Chart1();
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Left), 1400.0);
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Right), 35.0);

  // In "高侧电流" CH1 is the current through the instrument's shunt: its probe takes no part.
  Scope().SetMode("高侧电流");
  Settle();
  EXPECT_FALSE(Scope().ProbeBox(1)->isEnabled());
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Left), 150.0);
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Right), 36.0 * 2.5);
  Scope().SetMode("示波器");
  Settle();
  EXPECT_TRUE(Scope().ProbeBox(1)->isEnabled());
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Left), 1400.0);

  // A setup of before the probes were kept: it was written with x1 probes.
  WriteFile("old.vsetup", "# Velmax setup\ndepth = 1\n");
  dialogs_.next_file_name = FilePath("old.vsetup");
  Window().OpenSetupAction()->trigger();
  Settle();
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  EXPECT_EQ(Scope().DepthBox()->currentText(), "2K");
  EXPECT_EQ(Scope().ProbeBox(1)->currentText(), "x1");
  EXPECT_EQ(Scope().ProbeBox(2)->currentText(), "x1");
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Left), 14.0);
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Right), 14.0);
}

}  // namespace
}  // namespace velmax
