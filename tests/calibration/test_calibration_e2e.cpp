// SPDX-License-Identifier: GPL-3.0-or-later
// The real windows against norvane-sim on loopback: two CH1 points written from the
// calibration window come back in the listing and move the CH1 reading as they say; after
// the reset to theoretical values the listing and the reading are the instrument's own again.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/calibration_window.h"
#include "core/register_map.h"
#include "shell/link_fixture.h"
#include "support/sim_process.h"

namespace velmax {
namespace {

using In = testing::CalibInput;

constexpr int kDeadlineMs = testing::kSimDeadlineMs;

// norvane-sim on 127.0.0.1 with a port of its own choice, keeping its state in `state_file`.
std::unique_ptr<testing::SimProcess> StartSim(const std::string& state_file) {
  return std::make_unique<testing::SimProcess>(
      std::vector<std::string>{"--print-port", "0", "--state", state_file});
}

class CalibrationEndToEnd : public testing::LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
  }
  QStringList LogLines() const { return calib_->Log()->toPlainText().split('\n'); }
  // Runs the events until `done`; meanwhile plays the display, which takes each capture
  // (the engine reads the next capture, and polls the readings, only after that).
  bool PumpUntil(const std::function<bool()>& done) {
    return testing::PumpUntil(
        [&] {
          if (form1_->Commands().WaveReady()) form1_->Commands().TakeCapture();
          return done();
        },
        kDeadlineMs);
  }
  // Waits for a log line that starts with `text`, after the first `after` lines.
  bool LogShows(const QString& text, int after = 0) {
    return PumpUntil([&] {
      const QStringList lines = LogLines();
      for (int i = after; i < lines.size(); ++i) {
        if (lines[i].startsWith(text)) return true;
      }
      return false;
    });
  }
  bool PostTaken() {
    return PumpUntil([&] { return !form1_->Commands().CommandPosted(); });
  }
  DeviceStatus& State() { return form_tcp_->ShownState(); }
  // Waits until the raw CH1 reading (and the reading) settle near the given values.
  bool RawCh1Near(double code, double tolerance) {
    return testing::PumpUntil([&] { return std::fabs(State().RawReadings[0] - code) < tolerance; },
                              kDeadlineMs);
  }
  bool Ch1ReadingNear(double volts, double tolerance) {
    return PumpUntil([&] { return std::fabs(State().Readings[0] - volts) < tolerance; });
  }
  // The CH1_R1 line of the listing that starts after line `after`.
  QString Ch1RangeOneLine(int after) {
    const QStringList lines = LogLines();
    for (int i = after; i < lines.size(); ++i) {
      if (lines[i].startsWith("CH1_R1")) return lines[i];
    }
    return {};
  }
};

TEST_F(CalibrationEndToEnd, PointsWrittenFromTheWindowComeBackAndMoveTheReadingUntilReset) {
  if (std::string(NORVANE_SIM_PATH).empty()) GTEST_SKIP() << "built without norvane-sim";
  const auto sim = StartSim(FilePath("norvane.state").toStdString());
  ASSERT_NE(sim->Port(), 0) << "norvane-sim did not start";
  CreateWindows(sim->Port());
  ASSERT_EQ(SystemTab().InstrumentAddressEdit()->text(), "127.0.0.1");
  calib_->ShowCalib();

  // The raw readings arrive with the status poll of the automatic refresh. 0 V on CH1 (the
  // DAC's DC output) is the middle of the +-13.8 V range's ADC codes.
  ASSERT_TRUE(PostTaken());
  form1_->Commands().PostWrite06H(reg::kDacVoltMv, 0);
  ASSERT_TRUE(PostTaken());
  Scope().AutoReadBox()->setChecked(true);
  ASSERT_TRUE(RawCh1Near(32767.5, 40));
  ASSERT_TRUE(Ch1ReadingNear(0.0, 0.02));

  // Point 1: 0 V is 0 V.
  Calib().ReferenceBox(In::kCh1Volt, 1)->setText("0");
  const float x1 = State().RawReadings[0];
  Calib().WritePointButton(In::kCh1Volt, 1)->click();
  EXPECT_EQ(LogLines().last(), QString::asprintf("CH1电压校准点1: x1=%0.3f, y1=0.000", x1));
  ASSERT_TRUE(LogShows("写入成功. 10H指令, 寄存器0xC000"));

  // Point 2: 5 V applied, but the reference says 10 V.
  ASSERT_TRUE(PostTaken());
  form1_->Commands().PostWrite06H(reg::kDacVoltMv, 5000);
  ASSERT_TRUE(PostTaken());
  ASSERT_TRUE(RawCh1Near(32767.5 * (1 + 5.0 / 13.8), 40)) << State().RawReadings[0];
  Calib().ReferenceBox(In::kCh1Volt, 2)->setText("10.0");
  const float x2 = State().RawReadings[0];
  Calib().WritePointButton(In::kCh1Volt, 2)->click();
  ASSERT_TRUE(LogShows("写入成功. 10H指令, 寄存器0xC004"));

  // Both points are in the block the instrument holds, and its reading follows them.
  int listed_from = LogLines().size();
  Calib().ReadButton()->click();
  ASSERT_TRUE(LogShows("读校准参数成功", listed_from));
  ASSERT_TRUE(LogShows("", listed_from + 37));
  EXPECT_EQ(Ch1RangeOneLine(listed_from),
            QString::asprintf("CH1_R1    = %12.3f,%12.3f,%12.3f,%12.3f", x1, 0.0, x2, 10.0));
  EXPECT_TRUE(Ch1ReadingNear(10.0, 0.05)) << State().Readings[0];

  // The copy reads the block itself and derives ranges 2-8 from what it got.
  const int copy_from = LogLines().size();
  Calib().CopyToRangesButton()->click();
  ASSERT_TRUE(LogShows("复制X1档位的校准参数到其他档位", copy_from));
  ASSERT_TRUE(LogShows("写入成功. 10H指令, 寄存器0xC000", copy_from + 38));
  listed_from = LogLines().size();
  Calib().ReadButton()->click();
  ASSERT_TRUE(LogShows("", listed_from + 37));
  const QStringList listing = LogLines().mid(listed_from, 38);
  EXPECT_EQ(listing.value(4),
            QString::asprintf("CH1_R2    = %12.3f,%12.3f,%12.3f,%12.3f", x1, 0.0, x2, 5.0));
  EXPECT_EQ(listing.value(10),
            QString::asprintf("CH1_R8    = %12.3f,%12.3f,%12.3f,%12.3f", x1, 0.0, x2, 10.0 / 128));

  // The reset, confirmed, brings the theoretical values and the true reading back.
  dialogs_.next_answer_yes = true;
  Calib().InitialiseButton()->click();
  ASSERT_EQ(dialogs_.questions.size(), 1);
  ASSERT_TRUE(LogShows("写入成功. 06H指令, 寄存器0xBFFF = 0x5AA5"));
  // "清屏", then the read: exactly the 38 lines of one listing.
  Calib().ClearLogButton()->click();
  listed_from = 0;
  Calib().ReadButton()->click();
  ASSERT_TRUE(LogShows("读校准参数成功", listed_from));
  ASSERT_TRUE(LogShows("", listed_from + 37));
  EXPECT_EQ(LogLines().size(), 38);
  EXPECT_EQ(Ch1RangeOneLine(listed_from),
            "CH1_R1    =        0.000,     -13.800,   65535.000,      13.800");
  EXPECT_TRUE(Ch1ReadingNear(5.0, 0.02)) << State().Readings[0];
  Scope().AutoReadBox()->setChecked(false);
  EXPECT_TRUE(dialogs_.exceptions.isEmpty());
}

// The instrument keeps its calibration and network settings over a power cycle; with --state
// so does norvane-sim over a restart, and a damaged state file stops it instead of being lost.
TEST_F(CalibrationEndToEnd, CalibrationAndNetworkSettingsSurviveARestartWithAStateFile) {
  if (std::string(NORVANE_SIM_PATH).empty()) GTEST_SKIP() << "built without norvane-sim";
  const std::string state_file = FilePath("norvane.state").toStdString();
  auto sim = StartSim(state_file);
  ASSERT_NE(sim->Port(), 0) << "norvane-sim did not start";
  CreateWindows(sim->Port());

  Calib().ReferenceBox(In::kNtcRes, 4)->setText("99.5");
  Calib().WritePointButton(In::kNtcRes, 4)->click();
  ASSERT_TRUE(LogShows("写入成功. 10H指令, 寄存器0xC0E4"));
  // Mask 255.255.0.0, gateway 127.0.0.254, port 40000, management 127.0.0.9:40001.
  const std::uint16_t network[10] = {0x7F00, 0x0001, 0xFFFF, 0x0000, 0x7F00,
                                     0x00FE, 40000,  0x7F00, 0x0009, 40001};
  form1_->Commands().PostWrite10H(reg::kNetworkSettings, reg::kNetworkSettingsCount, network);
  ASSERT_TRUE(PostTaken());
  form1_->Commands().PostRead03H(reg::kIdentityBlock, reg::kIdentityBlockCount);
  ASSERT_TRUE(PumpUntil([&] { return State().DeviceCount == 1; }));
  ASSERT_EQ(State().DeviceTable[0].LocalPort, 40000);  // the write is in

  // Restarted: a new port, the same state file.
  sim.reset();
  sim = StartSim(state_file);
  ASSERT_NE(sim->Port(), 0) << "norvane-sim did not start again";
  form1_->System().ScanPort()->setText(QString::number(sim->Port()));
  const int listed_from = LogLines().size();
  Calib().ReadButton()->click();
  ASSERT_TRUE(LogShows("读校准参数成功", listed_from));
  EXPECT_EQ(State().Calib.NtcRes[3].y, 99.5f);
  ASSERT_TRUE(PostTaken());
  form1_->Commands().PostRead03H(reg::kIdentityBlock, reg::kIdentityBlockCount);
  ASSERT_TRUE(PumpUntil([&] { return State().DeviceCount == 2; }));
  const DeviceRecord& record = State().DeviceTable[1];
  EXPECT_EQ(record.LocalIP, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));  // always the bound one
  EXPECT_EQ(record.NetMask, (std::array<std::uint8_t, 4>{255, 255, 0, 0}));
  EXPECT_EQ(record.GateWay, (std::array<std::uint8_t, 4>{127, 0, 0, 254}));
  EXPECT_EQ(record.LocalPort, 40000);
  EXPECT_EQ(record.SysIP, (std::array<std::uint8_t, 4>{127, 0, 0, 9}));
  EXPECT_EQ(record.SysPort, 40001);

  // A damaged state file: the simulator refuses to start and leaves the file alone.
  sim.reset();
  WriteFile("norvane.state", "norvane-sim state 1\ncalib 12\n");
  sim = StartSim(state_file);
  EXPECT_EQ(sim->Port(), 0);
  EXPECT_EQ(ReadFile("norvane.state"), "norvane-sim state 1\ncalib 12\n");
}

}  // namespace
}  // namespace velmax
