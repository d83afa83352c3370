// SPDX-License-Identifier: GPL-3.0-or-later
// The readout logger fed status replies stamped on a fake clock: the file of a known series,
// the hour kept in memory, the plot boxes, and the file refusals. Status replies arrive as the
// link's StatusReceived signal, the way the main window hears of them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QWidget>
#include <memory>

#include "link/device_state.h"
#include "readouts/readout_logger.h"
#include "shell/main_window.h"
#include "shell_fixture.h"

namespace velmax {
namespace {

class ReadoutLoggerTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    window_ = std::make_unique<QWidget>();
    now_ = QDateTime(QDate(2026, 12, 31), QTime(9, 41, 7, 250));
    logger_ = new ReadoutLogger(dialogs_, window_.get());
  }
  void TearDown() override {
    window_.reset();
    ShellTest::TearDown();
  }

  // A status reply whose readings are base, base + 1, ... base + 9.
  static DeviceStatus Status(float base) {
    DeviceStatus state;
    for (int i = 0; i < 10; ++i) state.Readings[i] = base + static_cast<float>(i);
    return state;
  }

  // A reply that came now_.
  void Show(const DeviceStatus& state) { logger_->ShowStatus(state, now_.toMSecsSinceEpoch()); }

  std::unique_ptr<QWidget> window_;
  QDateTime now_;
  ReadoutLogger* logger_ = nullptr;
};

TEST_F(ReadoutLoggerTest, FileOfAKnownSeriesOfStatusReplies) {
  Show(Status(100.0f));  // before the box is ticked: not in the file
  dialogs_.next_save_name = FilePath("readouts");
  logger_->LogToFileBox()->setChecked(true);
  EXPECT_EQ(dialogs_.save_filters, QStringList{"*.csv"});
  EXPECT_EQ(logger_->FileLabel()->text(), FilePath("readouts.csv"));

  const float series[][8] = {
      {3.3f, -1.25f, 12.0f, 150.5f, 3.3f, 12.75f, 10.0f, 25.5f},
      {0.1f, 0.0f, -0.001f, 1e-7f, 5.0f, 0.5f, 9.87654321f, -40.0f},
      {13.7999992f, 6.4f, 1.0f / 3.0f, 1200.0f, 1.8f, 0.0f, 100.0f, 85.0f},
  };
  for (const auto& readings : series) {
    now_ = now_.addMSecs(250);
    DeviceStatus state;
    for (int i = 0; i < 8; ++i) state.Readings[i] = readings[i];
    state.Readings[8] = 99.0f;  // the two values the panel does not show stay out
    Show(state);
  }
  logger_->LogToFileBox()->setChecked(false);
  now_ = now_.addMSecs(250);
  Show(Status(200.0f));  // after it is unticked: not in the file either

  EXPECT_EQ(ReadFile("readouts.csv"),
            "local_time,ch1_V,ch2_V,load_V,load_mA,tvcc_V,tvcc_mA,ntc_kOhm,ntc_degC\n"
            "2026-12-31 09:41:07.500,3.29999995,-1.25,12,150.5,3.29999995,12.75,10,25.5\n"
            "2026-12-31 09:41:07.750,0.100000001,0,-0.00100000005,1.00000001e-07,5,0.5,"
            "9.87654305,-40\n"
            "2026-12-31 09:41:08.000,13.7999992,6.4000001,0.333333343,1200,1.79999995,0,100,85\n");
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_EQ(logger_->HistorySize(), 5);  // the chart keeps every reply, ticked or not
}

// At its size bound the file ends with a line that says so, within the bound, and logging
// stops: the box unticked, the label saying why.
TEST_F(ReadoutLoggerTest, TheFileEndsAtItsBoundWithALineSayingSo) {
  EXPECT_EQ(logger_->LimitBox()->value(), 100);
  constexpr qint64 kBound = 1000;
  logger_->SetFileLimitBytes(kBound);
  dialogs_.next_save_name = FilePath("bounded.csv");
  logger_->LogToFileBox()->setChecked(true);
  for (int i = 0; i < 40; ++i) {
    now_ = now_.addSecs(1);
    Show(Status(static_cast<float>(i)));
  }
  const QByteArray file = ReadFile("bounded.csv");
  EXPECT_LE(file.size(), kBound);
  const QList<QByteArray> lines = file.trimmed().split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(QString::fromUtf8(lines.last()), ReadoutLogger::LimitLine(kBound));
  EXPECT_TRUE(lines[lines.size() - 2].startsWith("2026-12-31 09:41:"));
  EXPECT_FALSE(logger_->LogToFileBox()->isChecked());
  EXPECT_TRUE(logger_->FileLabel()->text().endsWith("（已达文件上限，记录已停止）"));
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  now_ = now_.addSecs(1);
  Show(Status(0.0f));
  EXPECT_EQ(ReadFile("bounded.csv"), file);
}

TEST_F(ReadoutLoggerTest, KeepsTheLastHourInMemory) {
  const QDateTime start = now_;
  for (int minute = 0; minute <= 90; minute += 10) {
    now_ = start.addSecs(minute * 60);
    Show(Status(static_cast<float>(minute)));
  }
  // At 90 min the replies from 30 min on are within the hour.
  EXPECT_EQ(logger_->HistorySize(), 7);
  EXPECT_DOUBLE_EQ(logger_->OldestSeconds(), start.addSecs(30 * 60).toMSecsSinceEpoch() / 1000.0);
  EXPECT_DOUBLE_EQ(logger_->Value(3, 0), 33.0);  // load current of the 30 min reply
  EXPECT_DOUBLE_EQ(logger_->Value(0, 6), 90.0);
}

// Replies every 30 ms for 1 s. The chart keeps one per 100 ms; the file one line per period
// of the rate chosen (10 a second to begin with, each line the newest reply then), and every
// reply at a rate above the replies' own.
TEST_F(ReadoutLoggerTest, ChartAndFileKeepOneReplyPerTheirPeriod) {
  EXPECT_EQ(logger_->RateBox()->value(), 10);
  const QDateTime start = now_;
  const auto replies = [&] {
    now_ = start;
    for (int i = 0; i <= 33; ++i) {
      Show(Status(static_cast<float>(i)));
      now_ = now_.addMSecs(30);
    }
  };
  dialogs_.next_save_name = FilePath("calm.csv");
  logger_->LogToFileBox()->setChecked(true);
  replies();
  logger_->LogToFileBox()->setChecked(false);
  const QList<QByteArray> calm = ReadFile("calm.csv").split('\n');
  ASSERT_EQ(calm.size(), 1 + 9 + 1);  // header, 0, 120, ... 960 ms, the empty rest
  EXPECT_TRUE(calm[2].startsWith("2026-12-31 09:41:07.370,4,")) << calm[2].toStdString();

  logger_->RateBox()->setValue(50);
  dialogs_.next_save_name = FilePath("fast.csv");
  logger_->LogToFileBox()->setChecked(true);
  replies();
  logger_->LogToFileBox()->setChecked(false);
  EXPECT_EQ(ReadFile("fast.csv").count('\n'), 35);
  // Kept: 0, 120, 240, ... 960 ms (each the first reply at least 100 ms after the last kept).
  EXPECT_EQ(logger_->HistorySize(), 9);
  EXPECT_DOUBLE_EQ(logger_->Value(0, 1), 4.0);

  // The clock set back an hour: the chart starts again from the new time.
  now_ = now_.addSecs(-3600);
  Show(Status(500.0f));
  EXPECT_EQ(logger_->HistorySize(), 1);
  EXPECT_DOUBLE_EQ(logger_->Value(0, 0), 500.0);
}

TEST_F(ReadoutLoggerTest, PlotBoxesChooseTheTraces) {
  const char* names[] = {"CheckBoxLogCH1_Volt",  "CheckBoxLogCH2_Volt",  "CheckBoxLogLoad_Volt",
                         "CheckBoxLogLoad_Curr", "CheckBoxLogTVCC_Volt", "CheckBoxLogTVCC_Curr",
                         "CheckBoxLogNTC_Res",   "CheckBoxLogNTC_Temp"};
  const char* captions[] = {"CH1电压",  "CH2电压",  "负载电压", "负载电流",
                            "TVCC电压", "TVCC电流", "NTC电阻",  "NTC温度"};
  for (int i = 0; i < ReadoutLogger::kReadouts; ++i) {
    QCheckBox* box = logger_->PlotBox(i);
    EXPECT_EQ(box->objectName(), names[i]);
    EXPECT_EQ(box->text(), captions[i]);
    EXPECT_EQ(box->accessibleName(), captions[i]);
    EXPECT_EQ(box->isChecked(), i < 2);
    EXPECT_EQ(logger_->Chart()->graph(i)->visible(), i < 2);
  }
  logger_->PlotBox(1)->setChecked(false);
  logger_->PlotBox(7)->setChecked(true);
  EXPECT_FALSE(logger_->Chart()->graph(1)->visible());
  EXPECT_TRUE(logger_->Chart()->graph(7)->visible());
  EXPECT_EQ(logger_->LogToFileBox()->accessibleName(), "记录到文件");
  EXPECT_EQ(logger_->RateBox()->accessibleName(), "每秒行数");
  EXPECT_EQ(logger_->LimitBox()->accessibleName(), "文件上限（MB）");
  EXPECT_EQ(logger_->Panel()->title(), "测量记录");
}

TEST_F(ReadoutLoggerTest, CancelOrRefusalLeavesTheBoxUnticked) {
  dialogs_.next_save_name.clear();
  logger_->LogToFileBox()->setChecked(true);
  EXPECT_FALSE(logger_->LogToFileBox()->isChecked());
  EXPECT_TRUE(dialogs_.messages.isEmpty());

  dialogs_.next_save_name = FilePath("missing/readouts.csv");
  logger_->LogToFileBox()->setChecked(true);
  EXPECT_FALSE(logger_->LogToFileBox()->isChecked());
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(dialogs_.messages[0].startsWith("记录文件打开失败："))
      << dialogs_.messages[0].toStdString();
  Show(Status(1.0f));  // nothing to write to, nothing said
  EXPECT_EQ(dialogs_.messages.size(), 1);
}

// The main window hands every status reply to its logger: the link's signal lands in the file.
TEST_F(ReadoutLoggerTest, MainWindowLogsTheStatusRepliesOfTheLink) {
  Form1Options options;
  options.folders.preferred = Folder();
  options.folders.fallback = Folder();
  TForm1 form1(Link(), dialogs_, options);
  ReadoutLogger& logger = form1.ReadoutLog();
  dialogs_.next_save_name = FilePath("window.csv");
  logger.LogToFileBox()->setChecked(true);
  // The line carries the moment the reply came, not the one it was shown.
  emit Link().StatusReceived(Status(1.5f), now_.toMSecsSinceEpoch());
  logger.LogToFileBox()->setChecked(false);
  const QList<QByteArray> lines = ReadFile("window.csv").split('\n');
  ASSERT_EQ(lines.size(), 3);  // header, the reply, the empty rest after the last line end
  EXPECT_EQ(lines[1], "2026-12-31 09:41:07.250,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5");
  EXPECT_EQ(logger.HistorySize(), 1);
  EXPECT_TRUE(form1.isAncestorOf(logger.Panel()));
}

}  // namespace
}  // namespace velmax
