// SPDX-License-Identifier: GPL-3.0-or-later
// "开始录制" in the real main window against the virtual instrument over loopback UDP: a
// recording of N captures holds N rows with the engine's sequence numbers one after the
// other, the drawn capture's samples among them; one stopped by hand says so and holds what
// its progress line counted.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <map>
#include <vector>

#include "core/recording_file.h"
#include "scope/capture_recording.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"
#include "sim_server.h"
#include "windows_over_sim.h"

namespace velmax {
namespace {

class RecordOverSim : public testing::WindowsOverSim {
 protected:
  std::unique_ptr<RecordingReader> ReadBack(const QString& path) {
    std::string error;
    auto reader = RecordingReader::Open(QFile::encodeName(path).toStdString(), &error);
    EXPECT_TRUE(reader) << error;
    return reader;
  }
  static void ExpectConsecutive(const RecordingReader& reader) {
    for (std::uint64_t i = 1; i < reader.Count(); ++i) {
      ASSERT_EQ(reader.Sequence(i), reader.Sequence(i - 1) + 1) << "row " << i;
    }
  }

  testing::SimServer sim_;
};

TEST_F(RecordOverSim, EveryPublishedCaptureIsRecordedUntilTheCountOrTheStopButton) {
  CreateWindows(sim_.Port());
  form1_->show();
  ScopeModule& scope = form1_->Scope();
  // The drawn captures by sequence number: the file's rows must hold the same samples.
  std::map<std::uint64_t, std::vector<float>> drawn;
  QObject::connect(&scope, &ScopeModule::CaptureShown,
                   [&](const Capture& capture, std::uint32_t count, int, bool, bool) {
                     drawn[capture.sequence].assign(capture.ch1.begin(),
                                                    capture.ch1.begin() + count);
                   });
  Scope().SetRate("1M");
  Scope().SetDepth("1K");
  Scope().StartAcquisition();
  ASSERT_TRUE(testing::PumpUntil([&] { return !drawn.empty(); }, 30000));

  constexpr int kCaptures = 40;
  Scope().SetRecordLimits(0, kCaptures, 0);
  dialogs_.next_save_name = FilePath("forty");  // the suffix is added
  Scope().StartRecording();
  ASSERT_TRUE(Scope().Recording());
  EXPECT_EQ(Scope().RecordButton()->accessibleName(), "停止录制");
  EXPECT_TRUE(Scope().RecordProgressLabel()->isVisibleTo(form1_));
  ASSERT_TRUE(testing::PumpUntil([&] { return !Scope().Recording(); }, 60000));
  const QString ended = Scope().RecordProgressLabel()->text();
  EXPECT_TRUE(ended.startsWith(QStringLiteral("已写入 40 次采集，"))) << ended.toStdString();
  EXPECT_TRUE(ended.endsWith(QStringLiteral("录制结束：已达到设定采集次数")))
      << ended.toStdString();
  EXPECT_EQ(Scope().RecordButton()->text(), "开始录制");

  auto forty = ReadBack(FilePath("forty.h5"));
  ASSERT_TRUE(forty);
  ASSERT_EQ(forty->Count(), static_cast<std::uint64_t>(kCaptures));
  ExpectConsecutive(*forty);
  EXPECT_EQ(forty->Settings().depth, 1024u);
  int compared = 0;
  for (std::uint64_t i = 0; i < forty->Count(); ++i) {
    const auto shown = drawn.find(forty->Sequence(i));
    if (shown == drawn.end()) continue;
    std::vector<float> ch1, ch2;
    ASSERT_TRUE(forty->Read(i, &ch1, &ch2));
    EXPECT_EQ(ch1, shown->second) << "sequence " << shown->first;
    ++compared;
  }
  EXPECT_GT(compared, 0);  // at least one capture was drawn while it recorded

  // Without a limit, by Ctrl+R's button: it runs until stopped. With a x10 probe on CH1 the
  // rows hold the samples at the tip, as drawn, and the file says the factor.
  Scope().SetProbe(1, "x10");
  Scope().SetRecordLimits(0, 0, 0);
  dialogs_.next_save_name = FilePath("stopped.h5");
  const std::size_t before = drawn.size();
  Scope().StartRecording();
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn.size() >= before + 5; }, 60000));
  Scope().StopRecording();
  EXPECT_FALSE(Scope().Recording());
  const QString stopped = Scope().RecordProgressLabel()->text();
  EXPECT_TRUE(stopped.endsWith(QStringLiteral("录制结束：已停止"))) << stopped.toStdString();
  auto reader = ReadBack(FilePath("stopped.h5"));
  ASSERT_TRUE(reader);
  EXPECT_GE(reader->Count(), 1u);
  ExpectConsecutive(*reader);
  EXPECT_TRUE(stopped.startsWith(QStringLiteral("已写入 %1 次采集，").arg(reader->Count())))
      << stopped.toStdString();
  EXPECT_EQ(reader->Settings().ch1_probe, 10.0);
  EXPECT_EQ(reader->Settings().ch2_probe, 1.0);
  int at_tip = 0;
  for (std::uint64_t i = 0; i < reader->Count(); ++i) {
    const auto shown = drawn.find(reader->Sequence(i));
    if (shown == drawn.end() || shown->first <= forty->Sequence(forty->Count() - 1)) continue;
    std::vector<float> ch1, ch2;
    ASSERT_TRUE(reader->Read(i, &ch1, &ch2));
    EXPECT_EQ(ch1, shown->second) << "sequence " << shown->first;
    ++at_tip;
  }
  EXPECT_GT(at_tip, 0);
  Scope().Stop();
}

TEST_F(RecordOverSim, AFileThatCannotBeCreatedIsSaidAndNothingRecords) {
  CreateWindows(sim_.Port());
  form1_->show();
  dialogs_.next_save_name = FilePath("no/such/folder/r.h5");
  Scope().StartRecording();
  EXPECT_FALSE(Scope().Recording());
  ASSERT_EQ(dialogs_.warnings.size(), 1);
  EXPECT_TRUE(dialogs_.warnings[0].startsWith(QStringLiteral("无法创建录制文件")))
      << dialogs_.warnings[0].toStdString();
  // Cancelled: no question, no file, no change.
  dialogs_.next_save_name.clear();
  Scope().StartRecording();
  EXPECT_FALSE(Scope().Recording());
  EXPECT_EQ(dialogs_.warnings.size(), 1);
}

}  // namespace
}  // namespace velmax
