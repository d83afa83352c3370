// SPDX-License-Identifier: GPL-3.0-or-later
// The windows over the USB link against norvane-sim on its pty: captures run, the cable is
// pulled in the middle of them, the status line and Memo1 tell, and once the instrument is
// back at the same path the captures go on without a restart.
#include <unistd.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "core/capture.h"
#include "core/register_map.h"
#include "link/calib_decode.h"
#include "link/modbus_frames.h"
#include "link/request_builder.h"
#include "link_fixture.h"
#include "support/recording_sink.h"
#include "support/udp_peer.h"
#include "system/serial_group.h"

#ifdef NORVANE_SIM_PATH
#include "support/sim_process.h"
#endif

namespace velmax {
namespace {

namespace reg = velmax::reg;

#ifdef NORVANE_SIM_PATH
// What the simulator serves, read over UDP by the test itself: one request, one datagram.
class DirectClient {
 public:
  explicit DirectClient(std::uint16_t port) : port_(port), builder_(sink_, in_flight_) {}
  std::vector<std::uint8_t> Read03H(std::uint16_t reg, std::uint16_t count) {
    sink_.Clear();
    builder_.Request03H(reg, count);
    peer_.SendTo("127.0.0.1", port_, sink_.Frames().at(0).bytes);
    const auto reply = peer_.Receive(std::chrono::milliseconds(velmax::testing::kSimDeadlineMs));
    return reply ? reply->bytes : std::vector<std::uint8_t>{};
  }

 private:
  std::uint16_t port_;
  testing::UdpPeer peer_;
  testing::RecordingSink sink_;
  ExchangeInFlight in_flight_;
  RequestBuilder builder_;
};

// Keeps the calibration listing that the decoder writes.
class CalibListing : public ReplyView {
 public:
  void ShowStatus(const DeviceStatus&) override {}
  void ShowRawReadings(const DeviceStatus&) override {}
  void ShowSearchReply(const DeviceStatus&) override {}
  void AddCalibLine(const std::string& line) override { calib_lines.push_back(line); }
  void AddSystemLine(const std::string&) override {}
  std::vector<std::string> calib_lines;
};

// USB full speed: 64-byte packets with gaps of a few milliseconds, at the wire rate of
// 2,000,000 bit/s.
const std::vector<std::string> kUsbPackets = {"--piece", "64", "--gap", "1-5", "--rate", "200000"};

#endif

class ShellSerialOverSim : public testing::LinkedWindows {
 protected:
  QString PortLine() { return SystemTab().PortLabel()->text(); }
  QString Memo1() { return SystemTab().Log()->toPlainText(); }
  static int Occurrences(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
  }

#ifdef NORVANE_SIM_PATH
  // norvane-sim on a pty in a folder of its own, with `options` and USB packets; the windows
  // over that pty, opened with "打开串口".
  void OpenOverPty(const std::vector<std::string>& options) {
    ASSERT_NO_FATAL_FAILURE(StartOverPty(options));
    SystemTab().OpenSerialButton()->click();
  }
  // The same, the port not opened yet.
  void StartOverPty(const std::vector<std::string>& options) {
    char folder_template[] = "/tmp/velmax-usb-XXXXXX";
    folder_ = ::mkdtemp(folder_template);
    pty_path_ = folder_ + "/ttyNorvane";
    std::vector<std::string> all = {"--print-port", "0", "--pty", pty_path_};
    all.insert(all.end(), options.begin(), options.end());
    all.insert(all.end(), kUsbPackets.begin(), kUsbPackets.end());
    sim_ = std::make_unique<testing::SimProcess>(all);
    ASSERT_NE(sim_->Port(), 0);
    WriteFile("app.ini", QByteArray("[Main]\nCommInterface=2\nIPAddr=127.0.0.1\nSerialPortPath=") +
                             QByteArray::fromStdString(pty_path_) + "\n");
    CreateWindows(sim_->Port());
  }
  // The engine stops before the instrument does, which exits cleanly.
  void StopAll() {
    program_.reset();
    EXPECT_EQ(sim_->Stop(), 0);
    ::rmdir(folder_.c_str());
  }

  std::string folder_;
  std::string pty_path_;
  std::unique_ptr<testing::SimProcess> sim_;
#endif
};

// "打开串口" on a port that is not there says that it waits for it, without a box, and the
// line stays closed; the user's own close ends the wait.
TEST_F(ShellSerialOverSim, APortThatIsNotThereIsWaitedForUntilTheUserCloses) {
  testing::UdpPeer peer;
  WriteFile("app.ini",
            "[Main]\nCommInterface=2\nIPAddr=127.0.0.1\nSerialPortPath=/nonexistent/ttyACM9\n");
  CreateWindows(peer.Port());
  SystemTab().OpenSerialButton()->click();
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  ASSERT_TRUE(testing::PumpUntil(
      [&] { return Memo1().contains(SerialGroup::WaitingLine("/nonexistent/ttyACM9")); }));
  EXPECT_TRUE(form_tcp_->Session().Serial().Lost());
  EXPECT_TRUE(PortLine().startsWith("当前串口已关闭:/nonexistent/ttyACM9"))
      << PortLine().toStdString();
  SystemTab().CloseSerialButton()->click();
  EXPECT_FALSE(form_tcp_->Session().Serial().Lost());
  // Without a stored path the port follows SerialPortNo and the path is not written.
  form_tcp_->Session().Serial().SetPortNo(1);
  form1_->close();
  EXPECT_EQ(ReadFile("app.ini").indexOf("SerialPortPath=/"), -1);
}

TEST_F(ShellSerialOverSim, CapturesResumeAfterTheCableIsPulledAndPluggedBackIn) {
#ifndef NORVANE_SIM_PATH
  GTEST_SKIP() << "needs norvane-sim (built with VELMAX_BUILD_SIM)";
#else
  ASSERT_NO_FATAL_FAILURE(OpenOverPty({"--unplug-for", "1.5", "-v"}));
  ASSERT_TRUE(PortLine().startsWith("当前串口已打开:" + QString::fromStdString(pty_path_)))
      << PortLine().toStdString();
  // Takes each finished capture as the display would, so the next read-out starts.
  QTimer display;
  QObject::connect(&display, &QTimer::timeout, [this] {
    if (form1_->Commands().WaveReady()) form1_->Commands().TakeCapture();
  });
  display.start(10);
  form1_->Inputs().SetAutoReadWave(true);

  // Captures run: each reads CH1 from its first block.
  const char kFirstBlock[] = "pty fn 03 reg 2000";
  ASSERT_TRUE(testing::PumpUntil([&] { return sim_->Count(kFirstBlock) >= 3; }, 20000))
      << sim_->ReadUntil("", 0).substr(0, 3000);

  sim_->Signal(SIGUSR1);
  const QString port = QString::fromStdString(pty_path_);
  ASSERT_TRUE(testing::PumpUntil([&] { return PortLine().startsWith("当前串口已关闭:"); }, 20000))
      << PortLine().toStdString();
  ASSERT_TRUE(
      testing::PumpUntil([&] { return Memo1().contains(SerialGroup::LostLine(port)); }, 20000));

  // Back at the same path: reopened without a click, and the captures go on.
  const std::size_t replugged = sim_->Mark();
  ASSERT_TRUE(testing::PumpUntil([&] { return PortLine().startsWith("当前串口已打开:"); }, 30000))
      << PortLine().toStdString();
  ASSERT_TRUE(testing::PumpUntil([&] { return sim_->Count(kFirstBlock, replugged) >= 3; }, 30000));
  const QString log = Memo1();
  EXPECT_EQ(Occurrences(log, SerialGroup::LostLine(port)), 1) << log.toStdString();
  EXPECT_EQ(Occurrences(log, SerialGroup::ReopenedLine(port)), 1) << log.toStdString();

  display.stop();
  form1_->close();
  EXPECT_NE(ReadFile("app.ini").indexOf(QByteArray("SerialPortPath=") +
                                        QByteArray::fromStdString(pty_path_)),
            -1);
  StopAll();
#endif
}

// The cable pulled at each moment of the link's work. Each ends with the port open again
// without a click, and a write posted while the cable was out goes out once it is back.
TEST_F(ShellSerialOverSim, TheCablePulledAtAnyMomentEndsInALinkThatWorks) {
#ifndef NORVANE_SIM_PATH
  GTEST_SKIP() << "needs norvane-sim (built with VELMAX_BUILD_SIM)";
#else
  enum class Moment { kBeforeOpening, kDuringTheOpen, kIdle, kDuringACapture, kDuringALuaDownload };
  struct Case {
    const char* name;
    Moment moment;
  };
  const Case cases[] = {{"before opening", Moment::kBeforeOpening},
                        {"during the open", Moment::kDuringTheOpen},
                        {"idle", Moment::kIdle},
                        {"during a capture", Moment::kDuringACapture},
                        {"during a Lua download", Moment::kDuringALuaDownload}};
  const QByteArray program(32768, '-');  // 32 blocks of a comment
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartOverPty({"-v", "--unplug-for", "2"}));
    QTimer display;  // takes each finished capture as the display would
    QObject::connect(&display, &QTimer::timeout, [this] {
      if (form1_->Commands().WaveReady()) form1_->Commands().TakeCapture();
    });
    display.start(10);
    auto* open = SystemTab().OpenSerialButton();
    SerialDevice& serial = form_tcp_->Session().Serial();
    auto pull = [&] {
      sim_->Signal(SIGUSR1);
      sim_->ReadUntil("norvane-sim: pty unplugged");
    };
    auto when_served = [&](const char* line) {
      ASSERT_TRUE(testing::PumpUntil([&] { return sim_->Count(line) >= 1; }, 20000)) << line;
    };
    switch (c.moment) {
      case Moment::kBeforeOpening:
        pull();
        open->click();
        EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
        ASSERT_TRUE(testing::PumpUntil([&] {
          return Memo1().contains(SerialGroup::WaitingLine(QString::fromStdString(pty_path_)));
        }));
        break;
      case Moment::kDuringTheOpen:
        open->click();
        pull();
        break;
      case Moment::kIdle:
        open->click();
        ASSERT_TRUE(serial.Active());
        when_served("pty fn 06 reg 0203");  // what the start-up posts has gone out
        pull();
        break;
      case Moment::kDuringACapture:
        open->click();
        form1_->Inputs().SetAutoReadWave(true);
        when_served("pty fn 03 reg 2000");
        pull();
        break;
      case Moment::kDuringALuaDownload:
        open->click();
        form1_->Commands().PostLuaDownload(reinterpret_cast<const std::uint8_t*>(program.data()),
                                           static_cast<std::uint32_t>(program.size()));
        when_served("pty fn 64");
        pull();
        break;
    }
    // Posted while the cable is out: waits, and goes out once the instrument is back.
    ASSERT_TRUE(testing::PumpUntil([&] { return !serial.Active(); }, 20000));
    const std::size_t away = sim_->Mark();
    form1_->Commands().PostWrite06H(reg::kDioSetting0 + 3, 1);
    ASSERT_TRUE(testing::PumpUntil([&] { return serial.Active(); }, 30000))
        << PortLine().toStdString();
    ASSERT_TRUE(
        testing::PumpUntil([&] { return sim_->Count("pty fn 06 reg 0143", away) >= 1; }, 30000))
        << Memo1().toStdString();
    form1_->Inputs().SetAutoReadWave(false);
    display.stop();
    StopAll();
  }
#endif
}

TEST_F(ShellSerialOverSim, A16KCaptureInUsbPacketsArrivesSampleForSample) {
#ifndef NORVANE_SIM_PATH
  GTEST_SKIP() << "needs norvane-sim (built with VELMAX_BUILD_SIM)";
#else
  ASSERT_NO_FATAL_FAILURE(OpenOverPty({}));
  ASSERT_TRUE(form_tcp_->Session().Serial().Active());

  // 16,384 samples a channel (depth 4), a DC level on CH1 and the square on CH2.
  constexpr std::uint32_t kSamples = 16384;
  form1_->Commands().PostWrite06H(reg::kCaptureDepth, 4);
  ASSERT_TRUE(testing::PumpUntil([&] { return !form1_->Commands().CommandPosted(); }));
  form1_->Commands().PostWrite06H(reg::kDacVoltMv, 1500);
  ASSERT_TRUE(testing::PumpUntil([&] { return !form1_->Commands().CommandPosted(); }));
  form1_->Inputs().SetSampleCount(kSamples);
  // One capture, as a single-trigger start takes: it stays the instrument's last.
  form1_->Commands().LimitCaptures(1);
  form1_->Inputs().SetAutoReadWave(true);
  Capture shown;
  ASSERT_TRUE(testing::PumpUntil(
      [&] {
        if (form1_->Commands().CapturesPublished() == 0) return false;
        // The window may have drawn it already: a take then returns the same capture.
        shown = form1_->Commands().TakeCapture();
        form1_->Inputs().SetAutoReadWave(false);
        return true;
      },
      120000));
  ASSERT_EQ(shown.sequence, 1u);
  ASSERT_EQ(shown.sample_count, kSamples);

  DirectClient direct(sim_->Port());
  for (std::uint16_t channel = 0; channel < 2; ++channel) {
    const std::uint16_t first = channel == 0 ? reg::kCh1WaveBlock : reg::kCh2WaveBlock;
    const std::vector<float>& wave = channel == 0 ? shown.ch1 : shown.ch2;
    for (std::uint16_t block = 0; block < kSamples / reg::kSamplesPerBlock; ++block) {
      const std::vector<std::uint8_t> served =
          direct.Read03H(first + block, reg::kWaveBlockRegisters);
      ASSERT_EQ(served.size(), 1029u);
      for (std::uint32_t i = 0; i < reg::kSamplesPerBlock; ++i) {
        ASSERT_EQ(FloatBits(wave[block * reg::kSamplesPerBlock + i]),
                  ReadU32BE(served.data() + 3 + 4 * i))
            << "channel " << channel + 1 << " sample " << block * reg::kSamplesPerBlock + i;
      }
    }
  }
  StopAll();
#endif
}

TEST_F(ShellSerialOverSim, ACalibrationReadInUsbPacketsIsDecodedWhole) {
#ifndef NORVANE_SIM_PATH
  GTEST_SKIP() << "needs norvane-sim (built with VELMAX_BUILD_SIM)";
#else
  ASSERT_NO_FATAL_FAILURE(OpenOverPty({}));
  ASSERT_TRUE(form_tcp_->Session().Serial().Active());

  // What the block decodes to when it comes whole, from the simulator over UDP.
  DirectClient direct(sim_->Port());
  const std::vector<std::uint8_t> served = direct.Read03H(reg::kCalibBlock, reg::kCalibBlockCount);
  ASSERT_EQ(served.size(), 469u);
  CalibListing expected_view;
  CalibParams expected{};
  DecodeCalibParams(served.data() + 3, expected, expected_view);
  std::string last_line;
  for (const std::string& line : expected_view.calib_lines) {
    if (!line.empty()) last_line = line;
  }
  ASSERT_FALSE(last_line.empty());

  auto* log = calib_->Log();
  ASSERT_NE(log, nullptr);
  for (int read = 0; read < 3; ++read) {
    SCOPED_TRACE(read);
    log->clear();
    form1_->Commands().PostRead03H(reg::kCalibBlock, reg::kCalibBlockCount);
    ASSERT_TRUE(testing::PumpUntil(
        [&] { return log->toPlainText().contains(QString::fromStdString(last_line)); }, 20000));
    const QStringList lines = log->toPlainText().split('\n');
    for (const std::string& line : expected_view.calib_lines) {
      EXPECT_TRUE(lines.contains(QString::fromStdString(line))) << line;
    }
  }
  StopAll();
#endif
}

}  // namespace
}  // namespace velmax
