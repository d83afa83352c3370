// SPDX-License-Identifier: GPL-3.0-or-later
// "打开波形" of a recording in the real main window: captures recorded from the virtual
// instrument over loopback UDP up to the count set in "录制次数", opened in a window without
// any instrument and walked to the first, a middle and the last capture: each drawn trace and
// its measurements are the file's row and what the instrument served, and its export holds that
// row. A recording cut short opens up to its last whole capture; a damaged file, an HDF5 file
// that is no recording and a text file named .h5 are refused with their reason.
#include <hdf5.h>

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <vector>

#include "core/capture_file.h"
#include "core/measurements.h"
#include "core/recording_file.h"
#include "scope/capture_tools.h"
#include "scope/measurement_table.h"
#include "scope/scope_module.h"
#include "sim_server.h"
#include "windows_over_sim.h"

namespace velmax {
namespace {

class OpenRecordingOverSim : public testing::WindowsOverSim {
 protected:
  std::unique_ptr<RecordingReader> ReadBack(const QString& name) {
    std::string error;
    auto reader = RecordingReader::Open(QFile::encodeName(FilePath(name)).toStdString(), &error);
    EXPECT_TRUE(reader) << error;
    return reader;
  }
  // A window on a closed USB port: nothing is read from any instrument meanwhile.
  void RestartWithoutInstrument() {
    form1_->close();
    program_.reset();
    QByteArray ini = ReadFile("app.ini");
    ini.replace("CommInterface=0", "CommInterface=2\nSerialPortPath=/nonexistent/ttyACM9");
    WriteFile("app.ini", ini);
    CreateWindows(30010);
    form1_->show();
  }
  void OpenCaptureFile(const QString& name) {
    dialogs_.next_file_name = FilePath(name);
    Window().OpenCaptureAction()->trigger();
  }
  // The shown capture is row `index` of `reader`: drawn, measured and exported as that row.
  void ExpectShown(const RecordingReader& reader, std::uint64_t index) {
    std::vector<float> ch1, ch2;
    ASSERT_TRUE(reader.Read(index, &ch1, &ch2));
    ScopeModule& scope = form1_->Scope();
    EXPECT_EQ(Trace(scope.WaveCH1()), ch1);
    EXPECT_EQ(Trace(scope.WaveCH2()), ch2);
    const MeasurementTable& table = form1_->Captures().Measurements();
    EXPECT_EQ(table.Measured(1).maximum, *std::max_element(ch1.begin(), ch1.end()));
    EXPECT_EQ(table.Measured(2).minimum, *std::min_element(ch2.begin(), ch2.end()));
    const ChannelMeasurements expected =
        MeasureChannel(ch2.data(), ch2.size(), reader.Settings().sample_rate_hz);
    EXPECT_EQ(table.Measured(2).vpp, expected.vpp);
    EXPECT_EQ(table.Measured(2).frequency_hz, expected.frequency_hz);
    const QString note = form1_->Scope().Chart1().Note();
    EXPECT_TRUE(note.contains(QStringLiteral("次采集，序号 %1，").arg(reader.Sequence(index))))
        << note.toStdString();

    const QString exported = QStringLiteral("row%1.csv").arg(index);
    dialogs_.next_save_name = FilePath(exported);
    Scope().ExportData();
    const QByteArray text = ReadFile(exported);
    CaptureFile file;
    ASSERT_EQ(ReadCaptureFile(std::string_view(text.constData(), text.size()), file), "");
    EXPECT_EQ(file.ch1, ch1);
    EXPECT_EQ(file.ch2, ch2);
    EXPECT_EQ(file.info.sample_count, reader.Settings().depth);
    EXPECT_EQ(file.info.sample_rate_index, reader.Settings().rate_index);
  }

  testing::SimServer sim_;
};

TEST_F(OpenRecordingOverSim, RecordedCapturesWalkedAfterOpeningAreTheServedRows) {
  CreateWindows(sim_.Port());
  form1_->show();
  constexpr int kDepth = 1024;
  sim_.KeepEveryCapture(kDepth);
  Scope().SetRate("1M");
  Scope().SetDepth("1K");
  Scope().StartAcquisition();
  ASSERT_TRUE(testing::PumpUntil([&] { return sim_.Captures() > 0; }, 30000));

  // Twelve captures, set in the box as a user does; it stays off for the rest.
  constexpr int kCaptures = 12;
  Scope().SetRecordLimits(0, kCaptures, 0);
  dialogs_.next_save_name = FilePath("walk.h5");
  Scope().StartRecording();
  ASSERT_TRUE(Scope().Recording());
  EXPECT_FALSE(Scope().RecordCapturesBox()->isEnabled());  // it holds for this recording
  ASSERT_TRUE(testing::PumpUntil([&] { return !Scope().Recording(); }, 60000));
  EXPECT_TRUE(Scope().RecordProgressLabel()->text().endsWith(
      QStringLiteral("录制结束：已达到设定采集次数")))
      << Scope().RecordProgressLabel()->text().toStdString();
  EXPECT_TRUE(Scope().RecordCapturesBox()->isEnabled());
  Scope().Stop();

  // The limits come back at the next start.
  RestartWithoutInstrument();
  EXPECT_EQ(Scope().RecordCapturesBox()->value(), kCaptures);
  EXPECT_EQ(Scope().RecordSecondsBox()->text(), "不限");
  EXPECT_FALSE(Scope().RecordedCaptureBox()->isVisibleTo(form1_));

  const auto reader = ReadBack("walk.h5");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->Count(), static_cast<std::uint64_t>(kCaptures));
  OpenCaptureFile("walk.h5");
  ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  QSpinBox* walk = Scope().RecordedCaptureBox();
  ASSERT_TRUE(walk->isVisibleTo(form1_));
  EXPECT_EQ(walk->accessibleName(), "录制中的采集");
  EXPECT_EQ(walk->text(), "1 / 12");
  // Tab reaches it from "运算刻度", the control before it in the row.
  QWidget* next = Scope().MathScaleBox()->nextInFocusChain();
  while (next != walk && !(next->isVisible() && (next->focusPolicy() & Qt::TabFocus))) {
    next = next->nextInFocusChain();
  }
  EXPECT_EQ(next, walk) << next->objectName().toStdString();
  EXPECT_TRUE(form1_->Scope().Chart1().Note().startsWith("录制文件 walk.h5：第 1 / 12 次采集，"))
      << form1_->Scope().Chart1().Note().toStdString();

  const std::vector<testing::SimServer::Served> served = sim_.EveryCapture();
  for (const int number : {1, 6, kCaptures}) {
    SCOPED_TRACE(number);
    Scope().ShowRecordedCapture(number);
    EXPECT_EQ(walk->text(), QStringLiteral("%1 / 12").arg(number));
    // What a screen reader reads: the box's name and the capture shown.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(walk);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), "录制中的采集");
    ASSERT_NE(read->valueInterface(), nullptr);
    EXPECT_EQ(read->valueInterface()->currentValue().toInt(), number);
    const auto index = static_cast<std::uint64_t>(number - 1);
    ExpectShown(*reader, index);
    std::vector<float> ch1, ch2;
    ASSERT_TRUE(reader->Read(index, &ch1, &ch2));
    EXPECT_TRUE(std::any_of(served.begin(), served.end(), [&](const auto& capture) {
      return capture.ch1 == ch1 && capture.ch2 == ch2;
    })) << "the row is no capture the instrument served";
  }
  // Rows follow one another as the engine published them.
  EXPECT_EQ(reader->Sequence(kCaptures - 1), reader->Sequence(0) + kCaptures - 1);
}

// An HDF5 file with one dataset and none of a recording's attributes.
void WriteOtherHdf5(const QString& path) {
  const hid_t file =
      H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  const hsize_t dims[1] = {4};
  const hid_t space = H5Screate_simple(1, dims, nullptr);
  const hid_t dataset =
      H5Dcreate2(file, "x", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  const double values[4] = {1, 2, 3, 4};
  H5Dwrite(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
  H5Dclose(dataset);
  H5Sclose(space);
  H5Fclose(file);
}

TEST_F(OpenRecordingOverSim, ACutShortRecordingOpensToItsLastWholeCaptureAndBadFilesAreRefused) {
  CreateWindows(30010);  // USB selected (no app.ini), port closed: nothing is read
  form1_->show();
  // A recording whose program died while it ran: the file as it was on the disk after its
  // last whole chunk, with the next chunk still in the writer's memory.
  RecordingSettings settings;
  settings.sample_rate_hz = 1e6;
  settings.rate_index = 12;
  settings.depth = 1024;
  std::string error;
  auto writer = RecordingWriter::Create(QFile::encodeName(FilePath("live.h5")).toStdString(),
                                        settings, 0, &error);
  ASSERT_TRUE(writer) << error;
  std::vector<float> ch1(settings.depth), ch2(settings.depth);
  std::uint64_t appended = 0;
  // Until one chunk is in the file and the next one begun.
  while (writer->Written() == 0 || writer->Accepted() == writer->Written()) {
    for (std::uint32_t i = 0; i < settings.depth; ++i) {
      ch1[i] = static_cast<float>(appended) + i * 1e-3f;
      ch2[i] = -ch1[i];
    }
    ASSERT_TRUE(writer->Append(500 + appended, 1.8e9 + appended, ch1.data(), ch2.data()));
    ++appended;
    ASSERT_LT(appended, 100000u);
  }
  const std::uint64_t whole = writer->Written();
  ASSERT_TRUE(QFile::copy(FilePath("live.h5"), FilePath("cut.h5")));
  ASSERT_TRUE(writer->Close());

  OpenCaptureFile("cut.h5");
  ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  EXPECT_EQ(Scope().RecordedCaptureBox()->maximum(), static_cast<int>(whole));
  Scope().ShowRecordedCapture(static_cast<int>(whole));
  const auto cut = ReadBack("cut.h5");
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->Count(), whole);
  ExpectShown(*cut, whole - 1);
  const std::vector<float> shown = Trace(form1_->Scope().WaveCH1());

  // Refused, each with the reason, and the view stays as it was.
  const QByteArray recording = ReadFile("cut.h5");
  WriteFile("damaged.h5", recording.left(recording.size() / 2));
  WriteOtherHdf5(FilePath("other.h5"));
  WriteFile("text.h5", "time_us,ch1_V\n0,1\n");
  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"damaged.h5", "HDF5 文件已损坏，无法读取"},
      {"other.h5", "不是录制文件：缺少 sample_rate_hz"},
      {"text.h5", "不是 HDF5 文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dialogs_.messages.clear();
    dialogs_.warnings.clear();
    OpenCaptureFile(c.file);
    ASSERT_EQ(dialogs_.warnings.size(), 1) << dialogs_.messages.join('\n').toStdString();
    EXPECT_EQ(dialogs_.warnings[0],
              QStringLiteral("无法打开波形文件 %1：%2").arg(c.file, c.reason));
    EXPECT_EQ(Trace(form1_->Scope().WaveCH1()), shown);
    EXPECT_EQ(Scope().RecordedCaptureBox()->value(), static_cast<int>(whole));
  }
}

}  // namespace
}  // namespace velmax
