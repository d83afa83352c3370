// SPDX-License-Identifier: GPL-3.0-or-later
// The capture's export and measurement table on their own: the file of the last drawn capture
// (every float back, the header of the drawn channels), the refusals and failed writes, the
// chart as PNG and PDF, and the table on the whole capture or between the cursors.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/capture_csv.h"
#include "scope/capture_export.h"
#include "scope/chart_view.h"
#include "scope/measurement_table.h"
#include "shell/shell_fixture.h"

namespace velmax {
namespace {

class CaptureToolsTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 500);
    chart_ = new ChartView(window_.get());
    chart_->resize(700, 400);
    const int ch1 = chart_->AddSeries("WaveCH1", ChartAxis::Left, Qt::cyan);
    const int ch2 = chart_->AddSeries("WaveCH2", ChartAxis::Right, Qt::yellow);
    exporter_ = new CaptureExport(dialogs_, *chart_, ch1, ch2, window_.get());
    QObject::connect(exporter_, &CaptureExport::Notice,
                     [this](const QString& text) { notices_ << text; });
    table_ = new MeasurementTable(window_.get());
  }
  void TearDown() override {
    window_.reset();
    ShellTest::TearDown();
  }

  static CaptureCsvInfo Info(std::uint32_t count, int rate_index, int mode = 0) {
    CaptureCsvInfo info;
    info.sample_count = count;
    info.sample_rate_index = rate_index;
    info.measuring_mode = mode;
    info.ch1_range_index = 1;
    info.ch2_range_index = 4;
    return info;
  }

  std::unique_ptr<QWidget> window_;
  ChartView* chart_ = nullptr;
  CaptureExport* exporter_ = nullptr;
  MeasurementTable* table_ = nullptr;
  QStringList notices_;  // what the status bar would say
};

std::vector<float> Ramp(std::size_t count, float start, float step) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = start + step * static_cast<float>(i);
  return samples;
}

TEST_F(CaptureToolsTest, ControlsCarryNamesAndAccessibleNames) {
  EXPECT_EQ(exporter_->ExportDataButton()->objectName(), "ButtonExportData");
  EXPECT_EQ(exporter_->ExportDataButton()->text(), "导出数据");
  EXPECT_EQ(exporter_->SaveImageButton()->objectName(), "ButtonSaveImage");
  EXPECT_EQ(exporter_->SaveImageButton()->text(), "保存图片");
  EXPECT_EQ(table_->Table()->objectName(), "TableMeasurements");
  EXPECT_EQ(table_->RangeLabel()->objectName(), "LabelMeasureRange");
  for (QWidget* w : window_->findChildren<QWidget*>()) {
    // Qt's own parts of a table (viewport, scroll bar containers) are named qt_*.
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
  }
}

TEST_F(CaptureToolsTest, NothingDrawnYetSaysSoAndWritesNothing) {
  dialogs_.next_save_name = FilePath("capture.csv");
  exporter_->ExportDataButton()->click();
  EXPECT_EQ(dialogs_.messages, QStringList{"没有可导出的波形，请先采集"});
  EXPECT_TRUE(dialogs_.save_filters.isEmpty());
  EXPECT_FALSE(QFile::exists(FilePath("capture.csv")));
}

TEST_F(CaptureToolsTest, ExportWritesTheLastDrawnCaptureExactly) {
  const auto ch1 = Ramp(1024, -13.7999992f, 0.0269531f);
  const auto ch2 = Ramp(1024, 0.1f, -0.000333f);
  exporter_->KeepCapture(Info(1024, 16), ch1.data(), ch2.data());
  // A later capture replaces it; this one (high-side current, CH2 not drawn) is exported.
  const auto current = Ramp(2048, 1.0f / 3.0f, 0.0731f);
  exporter_->KeepCapture(Info(2048, 12, 1), current.data(), nullptr);

  dialogs_.next_save_name = FilePath("current");  // typed without its suffix
  exporter_->ExportDataButton()->click();
  EXPECT_EQ(dialogs_.save_filters, QStringList{"*.csv"});
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  const QByteArray bytes = ReadFile("current.csv");
  CaptureCsvTable table;
  ASSERT_EQ(ParseCaptureCsv(std::string_view(bytes.constData(), bytes.size()), table), "");
  EXPECT_EQ(table.columns, (std::vector<std::string>{"time_us", "ch1_mA"}));
  ASSERT_EQ(table.values.size(), 1u);
  ASSERT_EQ(table.values[0].size(), current.size());
  EXPECT_EQ(std::memcmp(table.values[0].data(), current.data(), current.size() * sizeof(float)), 0);
  EXPECT_EQ(table.time_us[2047], 2047.0);
  ASSERT_GE(table.comments.size(), 5u);
  EXPECT_EQ(table.comments[2], "sample_rate: 1M (1000000 samples/s)");
  EXPECT_EQ(table.comments[3], "depth: 2K (2048 samples per channel)");
  EXPECT_EQ(table.comments[4], "mode: 高侧电流");
  EXPECT_EQ(table.comments[1].rfind("local_time: 20", 0), 0u) << table.comments[1];
  // The status bar says where the file went.
  EXPECT_EQ(notices_, QStringList{CaptureExport::DataWrittenText(FilePath("current.csv"))});
}

TEST_F(CaptureToolsTest, FailedWriteSaysWhyAndLeavesNoFile) {
  const auto ch1 = Ramp(1024, 0.0f, 1.0f);
  exporter_->KeepCapture(Info(1024, 12), ch1.data(), ch1.data());
  dialogs_.next_save_name = FilePath("missing/capture.csv");
  exporter_->ExportDataButton()->click();
  EXPECT_EQ(dialogs_.messages, QStringList{"文件保存失败：No such file or directory"});

  // Cancelling the dialog writes nothing and says nothing.
  dialogs_.messages.clear();
  dialogs_.next_save_name.clear();
  exporter_->ExportDataButton()->click();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_TRUE(notices_.isEmpty());  // nothing written, nothing said to be
}

TEST_F(CaptureToolsTest, SavesTheChartAsPngOrPdf) {
  dialogs_.next_save_name = FilePath("chart");
  exporter_->SaveImageButton()->click();
  EXPECT_EQ(dialogs_.save_filters, QStringList{"*.png;;*.pdf"});
  EXPECT_TRUE(ReadFile("chart.png").startsWith("\x89PNG"));
  // Larger than the small chart on screen: the picture's own size.
  QImage image;
  ASSERT_TRUE(image.loadFromData(ReadFile("chart.png")));
  EXPECT_EQ(image.size(), QSize(CaptureExport::kPictureWidth, CaptureExport::kPictureHeight));
  dialogs_.next_save_name = FilePath("chart.pdf");
  exporter_->SaveImageButton()->click();
  EXPECT_TRUE(ReadFile("chart.pdf").startsWith("%PDF"));
  dialogs_.next_save_name = FilePath("missing/chart.png");
  exporter_->SaveImageButton()->click();
  EXPECT_EQ(dialogs_.messages, QStringList{"图片保存失败：No such file or directory"});
  EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 2);
  EXPECT_EQ(notices_, (QStringList{CaptureExport::PictureWrittenText(FilePath("chart.png")),
                                   CaptureExport::PictureWrittenText(FilePath("chart.pdf"))}));
}

// The picture names the capture's settings above the plot and the traces in a legend; the chart
// on screen keeps its own look (no caption row, no legend, the series' own names).
TEST_F(CaptureToolsTest, PictureCarriesTheSettingsAndALegend) {
  EXPECT_TRUE(exporter_->PictureCaption().isEmpty());  // nothing captured yet
  const auto ch1 = Ramp(16384, 0.0f, 0.001f);
  exporter_->KeepCapture(Info(16384, 12, 1), ch1.data(), ch1.data());
  const QString caption = exporter_->PictureCaption();
  EXPECT_TRUE(
      caption.startsWith("采样频率 1M  采样深度 16K  测量模式 高侧电流  电流量程 120mA  "
                         "CH2量程 ±800mV  20"))
      << caption.toStdString();
  chart_->SetSeriesVisible(1, false);  // a hidden trace is left out of the legend

  // Draw the picture through a probe that sees the chart while it is decorated.
  bool seen = false;
  QObject::connect(chart_, &QCustomPlot::afterLayout, chart_, [&] {
    if (!chart_->legend->visible()) return;
    seen = true;
    EXPECT_EQ(chart_->legend->itemCount(), 1);
    EXPECT_EQ(chart_->graph(0)->name(), "CH1 (mA)");
    auto* title = qobject_cast<QCPTextElement*>(chart_->plotLayout()->element(0, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), caption);
  });
  const QPixmap picture = chart_->Picture(caption, {{0, "CH1 (mA)"}}, 640, 360);
  EXPECT_TRUE(seen);
  EXPECT_EQ(picture.size(), QSize(640, 360));
  EXPECT_FALSE(chart_->legend->visible());
  EXPECT_EQ(chart_->plotLayout()->rowCount(), 1);
  EXPECT_EQ(chart_->SeriesTitle(0), "WaveCH1");
  EXPECT_EQ(chart_->SeriesIndex("WaveCH1"), 0);
  dialogs_.next_save_name = FilePath("chart.png");
  exporter_->SaveImageButton()->click();
  EXPECT_TRUE(ReadFile("chart.png").startsWith("\x89PNG"));
  EXPECT_EQ(chart_->SeriesTitle(0), "WaveCH1");
}

QString Cell(const QTableWidget* table, int row, int column) {
  return table->item(row, column)->text();
}

TEST_F(CaptureToolsTest, TableMeasuresTheWholeCaptureOrBetweenTheCursors) {
  // CH1: 1 kHz square 0 .. 5 V, 30 % high, for 8 ms, then 1 V DC; at 1M, 16K samples.
  std::vector<float> ch1(16384);
  for (std::size_t i = 0; i < ch1.size(); ++i) {
    ch1[i] = i < 8000 ? (i % 1000 < 300 ? 5.0f : 0.0f) : 1.0f;
  }
  exporter_->KeepCapture(Info(16384, 12), ch1.data(), nullptr);
  table_->Show(exporter_->Last(), std::nullopt);
  QTableWidget* t = table_->Table();
  EXPECT_EQ(table_->RangeLabel()->text(), "测量范围：整个波形");
  EXPECT_FALSE(t->isRowHidden(0));
  EXPECT_TRUE(t->isRowHidden(1));  // CH2 was not drawn
  EXPECT_EQ(t->horizontalHeaderItem(0)->text(), "最大值");
  EXPECT_EQ(t->horizontalHeaderItem(7)->text(), "占空比");
  EXPECT_EQ(Cell(t, 0, 0), "5.000V");
  EXPECT_EQ(Cell(t, 0, 1), "0.000V");
  EXPECT_EQ(Cell(t, 0, 5), "1.000kHz");
  EXPECT_EQ(Cell(t, 0, 7), "30.0%");

  // Between the cursors at 9000 and 12000 us only the DC part is measured.
  table_->Show(exporter_->Last(), MeasurementTable::CursorTimes{12000.0, 9000.0});
  EXPECT_EQ(table_->RangeLabel()->text(), "测量范围：T1与T2之间");
  EXPECT_EQ(Cell(t, 0, 2), "0.000V");
  EXPECT_EQ(Cell(t, 0, 3), "1.000V");
  EXPECT_EQ(Cell(t, 0, 5), "--");
  EXPECT_EQ(Cell(t, 0, 6), "--");
  EXPECT_EQ(table_->Measured(1).samples, 3001u);

  // High-side current mode: CH1 in mA; CH2 drawn in V.
  exporter_->KeepCapture(Info(16384, 12, 1), ch1.data(), ch1.data());
  table_->Show(exporter_->Last(), std::nullopt);
  EXPECT_EQ(Cell(t, 0, 0), "5.000mA");
  EXPECT_FALSE(t->isRowHidden(1));
  EXPECT_EQ(Cell(t, 1, 0), "5.000V");
}

}  // namespace
}  // namespace velmax
