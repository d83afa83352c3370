// SPDX-License-Identifier: GPL-3.0-or-later
// The capture tools in the real main window against the virtual instrument over loopback UDP:
// "导出数据" writes exactly the capture the chart shows (one the instrument served), the
// measurement table reads the instrument's 1 kHz, 0 to 2 V test square on CH2 (whole capture,
// then between two placed time cursors), and the readout logger writes the status replies
// the engine polls while "记录到文件" is ticked.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>
#include <tuple>
#include <vector>

#include "core/capture_csv.h"
#include "core/measurements.h"
#include "readouts/readout_logger.h"
#include "readouts/readout_panel.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"
#include "shell/link_fixture.h"
#include "sim_server.h"
#include "windows_over_sim.h"

namespace velmax {
namespace {

class CaptureToolsOverSim : public testing::WindowsOverSim {
 protected:
  static bool SameFloats(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
  }

  testing::SimServer sim_;
};

TEST_F(CaptureToolsOverSim, ExportMeasurementsAndReadoutLog) {
  CreateWindows(sim_.Port());
  form1_->show();
  ScopeModule& scope = form1_->Scope();
  int drawn = 0;
  QObject::connect(&scope, &ScopeModule::CaptureDrawn, [&] { ++drawn; });

  Scope().SetRate("1M");
  Scope().SetDepth("16K");  // 16 periods of CH2
  dialogs_.next_save_name = FilePath("readouts.csv");
  Readouts().LogToFileBox()->setChecked(true);
  Scope().StartAcquisition();
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn >= 2; }, 30000));
  // Held while the drawn capture is checked: the simulator keeps only its last few, and the
  // engine reads on at the speed of the link.
  auto* auto_read = Scope().AutoReadBox();
  auto_read->setChecked(false);

  // The table: the test square on CH2 (with the instrument's noise), on the whole capture.
  auto* table = Scope().MeasurementTable();
  EXPECT_EQ(Scope().MeasureRangeLabel()->text(), "测量范围：整个波形");
  const ChannelMeasurements& whole = form1_->Captures().Measurements().Measured(2);
  EXPECT_EQ(whole.samples, 16384u);
  EXPECT_NEAR(whole.maximum, 2.0, 0.1);
  ASSERT_TRUE(whole.frequency_hz.has_value());
  EXPECT_NEAR(*whole.frequency_hz, 1000.0, 1.0);
  EXPECT_NEAR(*whole.period_us, 1000.0, 1.0);
  EXPECT_NEAR(*whole.duty_cycle_percent, 50.0, 1.0);
  for (int row = 0; row < kMeasurementRows; ++row) {
    EXPECT_EQ(table->item(1, row)->text().toStdString(),
              MeasurementText(whole, static_cast<MeasurementRow>(row), "V"));
  }

  // The export: what the chart shows now, sample for sample, and one capture served.
  dialogs_.next_save_name = FilePath("capture.csv");
  Scope().ExportData();
  const std::vector<float> ch1 = Trace(scope.WaveCH1());
  const std::vector<float> ch2 = Trace(scope.WaveCH2());
  const QByteArray bytes = ReadFile("capture.csv");
  CaptureCsvTable file;
  ASSERT_EQ(ParseCaptureCsv(std::string_view(bytes.constData(), bytes.size()), file), "");
  EXPECT_EQ(file.columns, (std::vector<std::string>{"time_us", "ch1_V", "ch2_V"}));
  ASSERT_EQ(file.values.size(), 2u);
  ASSERT_EQ(file.time_us.size(), 16384u);
  EXPECT_EQ(file.time_us[16383], 16383.0);
  EXPECT_TRUE(SameFloats(file.values[0], ch1));
  EXPECT_TRUE(SameFloats(file.values[1], ch2));
  bool served = false;
  for (const testing::SimServer::Served& capture : sim_.LastCaptures()) {
    served = served || (std::equal(ch2.begin(), ch2.end(), capture.ch2.begin()) &&
                        std::equal(ch1.begin(), ch1.end(), capture.ch1.begin()));
  }
  EXPECT_TRUE(served) << "the exported capture is none the instrument served";

  // Both time cursors placed: the next capture is measured between them.
  ChartView& chart = scope.Chart1();
  CursorPanel& cursors = scope.Cursors();
  const int y = chart.height() / 2;
  cursors.LabelT1Click();
  cursors.Chart1MouseDown(Qt::LeftButton, QPoint(chart.xAxis->coordToPixel(2000.0), y));
  EXPECT_EQ(Scope().MeasureRangeLabel()->text(), "测量范围：整个波形");  // T2 not yet
  cursors.LabelT2Click();
  cursors.Chart1MouseDown(Qt::LeftButton, QPoint(chart.xAxis->coordToPixel(9000.0), y));
  EXPECT_EQ(Scope().MeasureRangeLabel()->text(), "测量范围：T1与T2之间");
  const int before = drawn;
  auto_read->setChecked(true);
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn > before; }, 30000));
  const SampleWindow window =
      WindowBetweenCursors(cursors.State().T1, cursors.State().T2, 16384, 1e6);
  EXPECT_GT(window.count, 5000u);
  const ChannelMeasurements& between = form1_->Captures().Measurements().Measured(2);
  EXPECT_EQ(between.samples, window.count);
  ASSERT_TRUE(between.frequency_hz.has_value());
  EXPECT_NEAR(*between.frequency_hz, 1000.0, 1.0);

  // The readout log: lines at the rate chosen, each the newest reading of its moment, in the
  // columns of the labels. The labels follow every reply, so after the last line they may
  // show a later one: the same quantities within the virtual instrument's noise (at most
  // 0.01 either way) and the labels' rounding.
  ASSERT_TRUE(testing::PumpUntil([&] { return ReadFile("readouts.csv").count('\n') >= 4; }, 30000));
  Readouts().LogToFileBox()->setChecked(false);
  Scope().Stop();
  const QList<QByteArray> lines = ReadFile("readouts.csv").trimmed().split('\n');
  EXPECT_EQ(lines[0], "local_time,ch1_V,ch2_V,load_V,load_mA,tvcc_V,tvcc_mA,ntc_kOhm,ntc_degC");
  const QList<QByteArray> last = lines.back().split(',');
  ASSERT_EQ(last.size(), 9);
  for (int i = 0; i < testing::ReadoutsDriver::kReadings; ++i) {
    QLabel* reading = Readouts().Reading(i);
    const float value = last[i + 1].toFloat();
    // A reading's text as its number and its unit ("-0.001V", "10.217KΩ").
    auto number_and_unit = [](const QString& text) {
      const QString trimmed = text.trimmed();
      int digits = 0;
      while (digits < trimmed.size() &&
             (trimmed[digits].isDigit() || trimmed[digits] == '.' || trimmed[digits] == '-')) {
        ++digits;
      }
      bool is_number = false;
      const double number = trimmed.left(digits).toDouble(&is_number);
      return std::make_tuple(is_number, number, trimmed.mid(digits));
    };
    const auto [logged_is_number, logged, logged_unit] =
        number_and_unit(ReadoutPanel::FormatReading(i, value));
    const auto [shown_is_number, shown, shown_unit] = number_and_unit(reading->text());
    ASSERT_TRUE(logged_is_number && shown_is_number) << reading->text().toStdString();
    EXPECT_NEAR(shown, logged, 0.05) << reading->objectName().toStdString();
    EXPECT_EQ(shown_unit, logged_unit) << reading->objectName().toStdString();
    // A screen reader reads the caption and the value the label shows now.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(reading);
    ASSERT_NE(a11y, nullptr);
    EXPECT_TRUE(a11y->text(QAccessible::Name).endsWith(reading->text().trimmed()))
        << a11y->text(QAccessible::Name).toStdString();
  }
  EXPECT_GE(form1_->ReadoutLog().HistorySize(), 1);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
}

}  // namespace
}  // namespace velmax
