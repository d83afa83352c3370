// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, run as a child process from a copy in the test's folder (its settings
// live beside the executable), pointed at a peer on 127.0.0.1: it starts, talks to the port
// of [Main] UDPPort, and a signal ends it with its settings saved. A save cut off half way by
// the file size limit leaves the old app.ini whole.
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include "lua/lua_module.h"
#include "platform/ini_file.h"
#include "shell/main_window.h"
#include "shell_fixture.h"
#include "support/udp_peer.h"

#ifndef VELMAX_EXECUTABLE
#error "VELMAX_EXECUTABLE must name the program"
#endif

namespace velmax {
namespace {

class MainEntry : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    program_path_ = FilePath("velmax");
    ASSERT_TRUE(QFile::copy(VELMAX_EXECUTABLE, program_path_));
    QFile::setPermissions(program_path_, QFile::permissions(program_path_) | QFile::ExeOwner);
    QDir().mkpath(FilePath("runtime"));
    QFile::setPermissions(FilePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Settings for the peer: the network link to 127.0.0.1 and the peer's port, so that
  // nothing leaves loopback.
  QByteArray SettingsFor(const testing::UdpPeer& peer, const QByteArray& extra = {}) const {
    return "[Main]\r\nCommInterface=0\r\nIPAddr=127.0.0.1\r\nUDPPort=" +
           QByteArray::number(peer.Port()) + "\r\nSerialPortNo=1\r\n" + extra;
  }

  // Starts the program and waits until it sends its first frame to the peer: it is then in
  // its message loop with the port from the settings.
  void StartAndWaitForTheFirstFrame(QProcess& process, testing::UdpPeer& peer,
                                    bool ignore_file_size_signal) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", FilePath("config"));
    environment.insert("XDG_RUNTIME_DIR", FilePath("runtime"));
    process.setProcessEnvironment(environment);
    if (ignore_file_size_signal) {
      // A write past the limit then fails with EFBIG instead of killing the program.
      process.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_IGN); });
    }
    process.start(program_path_, {});
    ASSERT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
    std::optional<testing::Datagram> frame;
    for (int tries = 0; tries < 60 && !frame && process.state() == QProcess::Running; ++tries) {
      frame = peer.Receive(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(frame.has_value()) << process.readAllStandardError().toStdString();
    EXPECT_EQ(frame->from_address, htonl(INADDR_LOOPBACK));
  }

  void Stop(QProcess& process, int signal_number) {
    ::kill(static_cast<pid_t>(process.processId()), signal_number);
    ASSERT_TRUE(process.waitForFinished(60000));
  }

  QString program_path_;
};

TEST_F(MainEntry, StartsTalksToTheStoredPortAndSavesOnSigterm) {
  testing::UdpPeer peer;
  WriteFile("app.ini", SettingsFor(peer, "[Lua]\r\nLuaNote1=mine\r\n"));
  QProcess process;
  StartAndWaitForTheFirstFrame(process, peer, false);
  Stop(process, SIGTERM);
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  IniFile saved(FilePath("app.ini"));
  saved.Load();
  EXPECT_EQ(saved.ReadInteger("Main", "UDPPort", 0), peer.Port());
  EXPECT_EQ(saved.ReadString("Main", "IPAddr", ""), "127.0.0.1");
  EXPECT_EQ(saved.ReadString("Lua", "LuaNote1", ""), "mine");
  EXPECT_EQ(saved.ReadString("Lua", "LuaCmd1", ""), "test_gpio()");  // written at close
  EXPECT_TRUE(QFile::exists(FilePath("LuaUser1.lua")));
  EXPECT_FALSE(QFile::exists(FilePath("app.ini.lock")));
}

// The old file is larger than the limit the program gets once it runs, so its save is cut off
// half way: either the write fails (the reason on standard error, exit code 1) or the signal
// of the limit kills the program mid-write. Either way the old file is whole; a crashed run's
// lock is taken over by the next start.
TEST_F(MainEntry, ASaveCutOffHalfWayLeavesTheOldFileWhole) {
  const struct {
    const char* name;
    bool ignore_file_size_signal;
  } cases[] = {{"write fails", true}, {"killed mid-write", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::UdpPeer peer;
    const QByteArray old = SettingsFor(
        peer, "[Lua]\r\nLuaUser1=" + QByteArray(64 * 1024, 'x') + "\r\nLuaNote1=old\r\n");
    WriteFile("app.ini", old);
    QProcess process;
    StartAndWaitForTheFirstFrame(process, peer, c.ignore_file_size_signal);
    const rlimit limit{16 * 1024, 16 * 1024};
    ASSERT_EQ(::prlimit(static_cast<pid_t>(process.processId()), RLIMIT_FSIZE, &limit, nullptr), 0);
    Stop(process, SIGTERM);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    if (c.ignore_file_size_signal) {
      EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(process.exitCode(), 1);
      EXPECT_NE(error.indexOf("设置未能保存"), -1) << error.toStdString();
      EXPECT_NE(error.indexOf(FilePath("app.ini")), -1) << error.toStdString();
    } else {
      EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    }
    const QByteArray now = ReadFile("app.ini");
    EXPECT_TRUE(now == old) << "app.ini now holds " << now.size() << " bytes, not the old "
                            << old.size();
  }
  // The killed run left its lock behind: the next start takes it over and saves.
  ASSERT_TRUE(QFile::exists(FilePath("app.ini.lock")));
  Form1Options options;
  options.folders.preferred = Folder();
  options.folders.fallback = Folder() + "/config";
  {
    TForm1 form(Link(), dialogs_, options);
    // A message of the start-up is queued to the message loop before this mark.
    bool started = false;
    QTimer::singleShot(0, [&] { started = true; });
    ASSERT_TRUE(testing::PumpUntil([&] { return started; }));
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join("\n").toStdString();
    form.close();
  }
  EXPECT_NE(ReadFile("app.ini").indexOf("LuaCmd1=test_gpio()"), -1);
}

// Two programs beside one app.ini: the one started second says so and saves nothing, and a
// signal ends it without waiting for its box to be answered.
TEST_F(MainEntry, ASecondProgramBesideTheSameFileSavesNothing) {
  testing::UdpPeer peer;
  WriteFile("app.ini", SettingsFor(peer, "[Lua]\r\nLuaNote1=first\r\n"));
  QProcess first;
  StartAndWaitForTheFirstFrame(first, peer, false);
  Form1Options options;
  options.folders.preferred = Folder();
  options.folders.fallback = Folder() + "/config";
  {
    TForm1 second(Link(), dialogs_, options);
    ASSERT_TRUE(testing::PumpUntil([&] { return !dialogs_.messages.isEmpty(); }));
    EXPECT_NE(dialogs_.messages[0].indexOf(QString::number(first.processId())), -1)
        << dialogs_.messages[0].toStdString();
    second.Lua().Note(1)->setText("second");
    second.close();
  }
  EXPECT_EQ(ReadFile("app.ini").indexOf("second"), -1);
  Stop(first, SIGTERM);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_NE(ReadFile("app.ini").indexOf("LuaNote1=first"), -1);

  // And the other way round: the program started beside a held lock shows its box; the
  // signal closes it and the program, which writes nothing.
  const QByteArray before = SettingsFor(peer);
  WriteFile("app.ini", before);
  ASSERT_TRUE(QFile::remove(FilePath("LuaUser1.lua")));
  {
    TForm1 holder(Link(), dialogs_, options);
    QProcess later;
    StartAndWaitForTheFirstFrame(later, peer, false);
    Stop(later, SIGTERM);
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(ReadFile("app.ini") == before);
    EXPECT_FALSE(QFile::exists(FilePath("LuaUser1.lua")));
  }
}

}  // namespace
}  // namespace velmax
