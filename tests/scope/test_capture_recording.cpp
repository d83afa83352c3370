// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's button on a scope module over a recording engine, the test playing the
// engine's capture tap: the tap is installed only while a recording runs, captures of another
// depth stay out of the file, and a link that no longer answers ends the recording with its
// reason and a file that reads back.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <vector>

#include "core/recording_file.h"
#include "scope/capture_recording.h"
#include "scope/capture_tools.h"
#include "scope_fixture.h"
#include "shell/shell_fixture.h"

namespace velmax {
namespace {

class CaptureRecordingTest : public testing::ScopeFixture {
 protected:
  // What the engine publishes: `depth` samples a channel, CH1 counting up from `sequence`.
  Capture Published(std::uint64_t sequence, std::uint32_t depth) {
    Capture capture(depth);
    for (std::uint32_t i = 0; i < depth; ++i) {
      capture.ch1[i] = static_cast<float>(sequence) + i * 0.001f;
      capture.ch2[i] = -capture.ch1[i];
    }
    capture.sample_count = depth;
    capture.sequence = sequence;
    return capture;
  }
  QString Path(const char* name) const { return folder.path() + '/' + name; }

  QTemporaryDir folder;
  testing::RecordingDialogs dialogs;
  CaptureTools tools{dialogs, scope, &tab};
};

TEST_F(CaptureRecordingTest, TheTapRunsWhileItRecordsAndALinkThatIsLostEndsIt) {
  CaptureRecording& recording = tools.Recording();
  EXPECT_FALSE(engine.capture_tap);
  const std::uint32_t depth = scope.SampleCount();
  dialogs.next_save_name = Path("lost.h5");
  Scope().StartRecording();
  ASSERT_TRUE(recording.Recording());
  ASSERT_TRUE(engine.capture_tap);
  EXPECT_EQ(dialogs.save_filters, QStringList{"HDF5 录制 (*.h5)"});
  engine.capture_tap(Published(7, depth / 2));  // read out before the depth changed: left out
  for (std::uint64_t sequence = 8; sequence <= 12; ++sequence) {
    engine.capture_tap(Published(sequence, depth));
  }
  engine.last_exchange = EngineCommands::Exchange::kUnanswered;
  ASSERT_TRUE(PumpUntil([&] { return !recording.Recording(); }, 60000));
  EXPECT_FALSE(engine.capture_tap);
  const QString line = Scope().RecordProgressLabel()->text();
  EXPECT_TRUE(line.startsWith(QStringLiteral("已写入 5 次采集，"))) << line.toStdString();
  EXPECT_TRUE(line.endsWith(QStringLiteral("录制结束：与仪器的连接中断"))) << line.toStdString();
  EXPECT_EQ(Scope().RecordProgressLabel()->accessibleName(), "录制 " + line);

  std::string error;
  auto reader = RecordingReader::Open(QFile::encodeName(Path("lost.h5")).toStdString(), &error);
  ASSERT_TRUE(reader) << error;
  ASSERT_EQ(reader->Count(), 5u);
  std::vector<float> ch1, ch2;
  for (std::uint64_t i = 0; i < 5; ++i) {
    EXPECT_EQ(reader->Sequence(i), 8 + i);
    ASSERT_TRUE(reader->Read(i, &ch1, &ch2));
    const Capture served = Published(8 + i, depth);
    EXPECT_EQ(ch1, std::vector<float>(served.ch1.begin(), served.ch1.begin() + depth));
    EXPECT_EQ(ch2, std::vector<float>(served.ch2.begin(), served.ch2.begin() + depth));
  }
}

}  // namespace
}  // namespace velmax
