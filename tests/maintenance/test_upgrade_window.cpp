// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware upgrade through the real window against norvane-sim over its pty: images of
// the Parts' sizes come back byte for byte through --image-out, the erase and progress lines
// are the user's, an upgrade without the boot loader gets no answer, and batch mode upgrades
// two instruments one after the other across an unplug and a replug.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "core/crc32.h"
#include "core/register_map.h"
#include "link/comm_engine.h"
#include "link/serial_device.h"
#include "maintenance/firmware_upgrade.h"
#include "maintenance/maintenance_module.h"
#include "support/sim_process.h"
#include "tests/shell/link_fixture.h"

namespace velmax::testing {
namespace {

std::vector<std::uint8_t> Image(std::size_t size, int seed) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) {
    image[i] = static_cast<std::uint8_t>(i * 13 + i / 509 + seed);
  }
  return image;
}

std::uint32_t Crc32Of(const std::vector<std::uint8_t>& bytes) {
  return Crc32(bytes.data(), bytes.size());
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
}

class UpgradeWindow : public LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    ASSERT_TRUE(work_.isValid());
    // USB selected; the unicast address is loopback before anything could go over UDP.
    WriteFile("app.ini", "[Main]\nCommInterface=2\nIPAddr=127.0.0.1\n");
  }

  std::string PtyPath() const { return work_.path().toStdString() + "/ttyNorvane"; }
  std::string ImageOut() const { return work_.path().toStdString() + "/image-out.bin"; }

  // The windows, with the serial port opened on the simulator's pty by "打开串口".
  void CreateAndOpen() {
    CreateWindows(9);  // the UDP port is never used: USB is selected
    form_tcp_->Serial().SetPortName(PtyPath());
    SystemTab().OpenSerial();
    ASSERT_TRUE(form_tcp_->Serial().Active());
    stages_.clear();
    QObject::connect(form_tcp_, &TFormTcp::UpgradeStage, form1_,
                     [this](const QString& text) { stages_ << text; });
    QObject::connect(Progress(), &QProgressBar::valueChanged, form1_,
                     [this](int value) { progress_values_ << value; });
  }

  QString UpgradeLabel() const { return form1_->Maintenance().UpgradeLabel()->text(); }
  QProgressBar* Progress() const { return MaintenanceTab().Progress(); }
  QStringList Memo1Lines() const {
    return form1_->System().Log()->toPlainText().split('\n', Qt::SkipEmptyParts);
  }
  int Memo1Count(const QString& line) const { return Memo1Lines().count(line); }

  void LoadImage(const std::vector<std::uint8_t>& image, const QString& name) {
    const QString path = work_.path() + '/' + name;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    file.close();
    dialogs_.next_file_name = path;
    MaintenanceTab().OpenImage();
    ASSERT_EQ(form1_->Maintenance().Upgrade().LoadedSize(), static_cast<qint64>(image.size()));
  }

  // "2.进入Boot": the posted write goes out and its echo comes back.
  void EnterBoot() {
    MaintenanceTab().EnterBoot();
    ASSERT_TRUE(PumpUntil(
        [&] { return !form1_->Commands().CommandPosted() && form1_->Commands().CommStep() == 0; }));
    // The echo is in once the engine is idle again; what it queued for the window is shown
    // once nothing waits.
    ASSERT_TRUE(PumpUntil([&] { return form_tcp_->WaitingEffects() == 0; }));
  }

  bool WaitForStage(const QString& text, int deadline_ms = 120000) {
    return PumpUntil([&] { return stages_.contains(text); }, deadline_ms);
  }

  QTemporaryDir work_;
  QStringList stages_;
  QList<int> progress_values_;
};

TEST_F(UpgradeWindow, ImagesOfEverySizeArriveByteForByte) {
  SimProcess sim({"--print-port", "0", "--pty", PtyPath(), "--image-out", ImageOut()});
  ASSERT_TRUE(sim.Running());
  CreateAndOpen();

  struct Case {
    std::size_t size;
    int sectors;
  };
  int seed = 1;
  for (const Case c : {Case{1024, 1}, Case{10240, 1}, Case{131073, 2}, Case{2097152, 16}}) {
    SCOPED_TRACE(c.size);
    const std::vector<std::uint8_t> image = Image(c.size, seed++);
    LoadImage(image, QString("image-%1.bin").arg(c.size));
    form1_->System().Button107Click();  // "清屏": this upgrade's lines only
    stages_.clear();
    progress_values_.clear();
    EnterBoot();
    MaintenanceTab().Download();
    // Memo1 too: the end of the transfer and its failures are written there, not shown.
    ASSERT_TRUE(WaitForStage("5.升级成功，已复位"))
        << Memo1Lines().join(" | ").toStdString() << "\nlabel " << UpgradeLabel().toStdString()
        << " step " << form1_->Commands().CommStep();
    // The label and its Memo1 line are two effects queued one after the other.
    ASSERT_TRUE(PumpUntil([&] { return Memo1Count("5.升级成功，已复位") == 1; }));
    sim.ReadUntilTimes("bytes received", seed - 1);
    EXPECT_EQ(ReadBytes(ImageOut()), image);
    EXPECT_EQ(UpgradeLabel(), "5.升级成功，已复位");
    EXPECT_EQ(Progress()->value(), 100);

    // Memo1 as the user reads it.
    const QStringList lines = Memo1Lines();
    ASSERT_GE(lines.size(), 4);
    char checksum[80];
    std::snprintf(checksum, sizeof checksum, "文件大小：%zu字节，CRC-32：%08X", c.size,
                  static_cast<unsigned>(Crc32Of(image)));
    EXPECT_EQ(lines[0], QString::fromUtf8(checksum));
    EXPECT_EQ(lines[1], QString("程序文件名:image-%1.bin").arg(c.size));
    EXPECT_EQ(lines[2], "1.传送文件信息");
    for (int sector = 0; sector < c.sectors; ++sector) {
      EXPECT_EQ(Memo1Count(QString(" --擦除扇区成功, %1").arg(sector)), 1) << sector;
    }
    EXPECT_EQ(Memo1Count(QString(" --擦除扇区成功, %1").arg(c.sectors)), 0);
    EXPECT_EQ(Memo1Count("3.开始传输程序文件..."), 1);
    EXPECT_EQ(Memo1Count("4.程序传输完成"), 1);
    for (const QString& line : lines) {
      EXPECT_FALSE(line.contains("失败") || line.contains("超时") || line.contains("异常"))
          << line.toStdString();
    }
    if (c.size == 10240) {
      // After block 10 of 20 (K = 10 acknowledged) the label read 50 %, and the bar with it.
      EXPECT_TRUE(stages_.contains("进度：50%")) << stages_.join(" | ").toStdString();
      EXPECT_TRUE(progress_values_.contains(50));
    }
    EXPECT_TRUE(MaintenanceTab().UpgradeTimeLabel()->text().startsWith("耗时："));
  }
}

TEST_F(UpgradeWindow, WithoutTheBootLoaderTheDescriptionGetsNoAnswer) {
  SimProcess sim({"--print-port", "0", "--pty", PtyPath(), "--image-out", ImageOut()});
  ASSERT_TRUE(sim.Running());
  CreateAndOpen();
  // No file yet: the engine waits in its first step until "终止升级".
  MaintenanceTab().Download();
  ASSERT_TRUE(WaitForStage("请打开文件！", 20000));
  EXPECT_EQ(form1_->Commands().CommStep(), 2000);
  MaintenanceTab().StopUpgrade();
  EXPECT_EQ(Memo1Lines().last(), "升级已终止");
  ASSERT_TRUE(PumpUntil([&] { return form1_->Commands().CommStep() == 0; }));

  LoadImage(Image(700, 3), "app.bin");
  MaintenanceTab().Download();  // "2.进入Boot" was not pressed
  ASSERT_TRUE(WaitForStage("设备无应答", 20000)) << stages_.join(" | ").toStdString();
  EXPECT_EQ(Memo1Count("设备无应答"), 1);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(ImageOut())));
  ASSERT_TRUE(PumpUntil([&] { return form1_->Commands().CommStep() == 0; }));
}

TEST_F(UpgradeWindow, FileChecksAndTheLinkSelectionComeFirst) {
  CreateWindows(9);
  const std::vector<std::uint8_t> image = Image(2048, 4);
  LoadImage(image, "good.bin");
  {
    QFile big(work_.path() + "/big.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(2097153));
  }
  dialogs_.next_file_name = work_.path() + "/big.bin";
  MaintenanceTab().OpenImage();
  EXPECT_EQ(dialogs_.messages, QStringList{"文件过大"});
  EXPECT_EQ(form1_->Maintenance().Upgrade().LoadedSize(), 2048) << "the previous file stays";
  dialogs_.next_file_name = work_.path();  // a folder
  MaintenanceTab().OpenImage();
  EXPECT_TRUE(dialogs_.messages.last().contains("是文件夹"))
      << dialogs_.messages.last().toStdString();
  EXPECT_EQ(form1_->Maintenance().Upgrade().LoadedSize(), 2048) << "the previous file stays";
  dialogs_.next_file_name.clear();  // cancelled
  MaintenanceTab().OpenImage();
  EXPECT_EQ(form1_->Maintenance().Upgrade().LoadedSize(), 2048);

  // Port closed.
  MaintenanceTab().Download();
  EXPECT_EQ(UpgradeLabel(), "请打开串口");
  EXPECT_EQ(form1_->Commands().CommStep(), 0);

  // A network item selected: one line each, nothing posted.
  testing::Choose(form1_->System().CommPort(), "0-以太网");
  MaintenanceTab().Download();
  MaintenanceTab().EnterBoot();
  EXPECT_EQ(Memo1Count("升级固件，需要选择USB通信接口"), 2);
  EXPECT_LT(form1_->Commands().CommStep(), 2000);
}

// The cable pulled while a block is on its way: the port comes back by itself and the
// upgrade ends in a line that says how; the instrument answers again afterwards.
TEST_F(UpgradeWindow, TheCablePulledDuringABlockEndsTheUpgradeWithItsReason) {
  SimProcess sim({"--print-port", "0", "--pty", PtyPath(), "--image-out", ImageOut(), "-v",
                  "--unplug-for", "2"});
  ASSERT_TRUE(sim.Running());
  CreateAndOpen();
  // An image of many blocks, so that the pull lands while they are on their way even when
  // this thread is slow to send it; should the upgrade still end first, it ended intact.
  const std::vector<std::uint8_t> image = Image(400000, 9);
  LoadImage(image, "pulled.bin");
  EnterBoot();
  MaintenanceTab().Download();
  ASSERT_TRUE(PumpUntil([&] { return sim.Count("pty fn 15") >= 2; }, 60000));
  sim.Signal(SIGUSR1);
  sim.ReadUntil("norvane-sim: pty unplugged");
  ASSERT_TRUE(PumpUntil([&] { return form1_->Commands().CommStep() == 0; }, 120000))
      << Memo1Lines().join(" | ").toStdString();
  ASSERT_TRUE(PumpUntil([&] { return form_tcp_->Serial().Active(); }, 30000))
      << Memo1Lines().join(" | ").toStdString();
  const QStringList lines = Memo1Lines();
  const bool finished = lines.contains("5.升级成功，已复位");
  if (finished) {
    EXPECT_EQ(ReadBytes(ImageOut()), image);
  } else {
    // Stopped, and the window says why in one of the upgrade's own words (which of them
    // depends on where in the exchanges the cable went).
    bool reason = false;
    for (const std::string& failure : CommEngine::UpgradeFailureLines()) {
      for (const QString& line : lines) {
        reason = reason || line.startsWith(QString::fromStdString(failure));
      }
    }
    EXPECT_TRUE(reason) << lines.join(" | ").toStdString();
  }
  const std::size_t back = sim.Mark();
  form1_->Commands().PostWrite06H(reg::kDioSetting0 + 3, 1);
  ASSERT_TRUE(PumpUntil([&] { return sim.Count("pty fn 06 reg 0143", back) >= 1; }, 30000));
}

// The cable pulled once the upgrade has ended, on an idle link: the port that vanished is
// opened again by itself once the instrument is back.
TEST_F(UpgradeWindow, ACablePulledAfterTheUpgradeEndedComesBackByItself) {
  SimProcess sim({"--print-port", "0", "--pty", PtyPath(), "--image-out", ImageOut(), "-v",
                  "--unplug-for", "2"});
  ASSERT_TRUE(sim.Running());
  CreateAndOpen();
  const std::vector<std::uint8_t> image = Image(4000, 9);
  LoadImage(image, "pulled.bin");
  EnterBoot();
  MaintenanceTab().Download();
  ASSERT_TRUE(WaitForStage("5.升级成功，已复位"));
  ASSERT_TRUE(PumpUntil([&] { return form1_->Commands().CommStep() == 0; }, 120000));
  sim.Signal(SIGUSR1);
  sim.ReadUntil("norvane-sim: pty unplugged");
  ASSERT_TRUE(PumpUntil([&] { return !form_tcp_->Serial().Active(); }, 30000));
  sim.ReadUntil("norvane-sim: pty replugged");
  ASSERT_TRUE(PumpUntil([&] { return form_tcp_->Serial().Active(); }, 30000))
      << Memo1Lines().join(" | ").toStdString() << "\nlost " << form_tcp_->Serial().Lost()
      << " attempts " << form_tcp_->Serial().ReopenAttempts() << " path "
      << form_tcp_->Serial().ReopenPath() << "\n" << sim.Drain();
}

TEST_F(UpgradeWindow, BatchModeUpgradesTwoInstrumentsAcrossAnUnplugAndAReplug) {
  // The cable stays out until the window has seen it go: a replug on a timer could come
  // before a busy machine's window has noticed the unplug, and the window would then wait
  // for an unplug that never comes.
  SimProcess sim({"--print-port", "0", "--pty", PtyPath(), "--image-out", ImageOut(),
                  "--unplug-after-upgrade", "--unplug-for", "600", "--next-mac",
                  "02-4E-56-00-00-42"});
  ASSERT_TRUE(sim.Running());
  CreateAndOpen();
  const std::vector<std::uint8_t> image = Image(5000, 5);
  LoadImage(image, "batch.bin");
  form1_->Maintenance().AutoUpgradeBox()->setChecked(true);
  EnterBoot();
  MaintenanceTab().Download();

  // First instrument: transfer, then the cable is pulled and the next one plugged in.
  ASSERT_TRUE(PumpUntil([&] { return Memo1Count("4.程序传输完成") >= 1; }, 60000));
  ASSERT_TRUE(WaitForStage("-USB线已经移除", 30000)) << stages_.join(" | ").toStdString() << "\n"
                                                     << sim.Drain();
  ASSERT_TRUE(WaitForStage("7.等待USB线插上", 30000));
  sim.ReadUntil("norvane-sim: pty unplugged");  // a signal before it would be lost
  sim.Signal(SIGUSR2);
  // The second instrument waits in its boot loader: the same image goes into it.
  ASSERT_TRUE(PumpUntil([&] { return Memo1Count("4.程序传输完成") >= 2; }, 60000))
      << Memo1Lines().join(" | ").toStdString();
  sim.ReadUntilTimes("bytes received", 2);
  EXPECT_EQ(sim.Count("firmware image of 5000 bytes received"), 2);
  EXPECT_EQ(sim.Count("next instrument 02-4E-56-00-00-42"), 1);
  EXPECT_EQ(ReadBytes(ImageOut()), image);
  EXPECT_EQ(Memo1Count("1.传送文件信息"), 2);
  EXPECT_EQ(Memo1Count("程序文件名:batch.bin"), 2);
  EXPECT_EQ(Memo1Count("5.升级成功，已复位"), 0) << "batch mode sends no reset";

  // The user ends the batch.
  MaintenanceTab().StopUpgrade();
  EXPECT_EQ(Memo1Lines().last(), "升级已终止");
  ASSERT_TRUE(PumpUntil([&] { return form1_->Commands().CommStep() == 0; }));
}

}  // namespace
}  // namespace velmax::testing
