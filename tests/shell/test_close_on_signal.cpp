// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP close the main window the normal way and save the settings; a
// save that fails then goes to standard error, and no box is left waiting for anybody.
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <csignal>

#include "link_fixture.h"
#include "lua/lua_module.h"
#include "platform/close_on_signal.h"

namespace velmax {
namespace {

class CloseBySignal : public testing::LinkedWindows {
 protected:
  // Closes the main window when a signal comes, as the program's entry does.
  void Watch(CloseOnSignal& watcher) {
    QObject::connect(&watcher, &CloseOnSignal::Received, form1_,
                     [this] { exit_code_ = form1_->CloseUnattended(); });
  }
  int exit_code_ = -1;
};

TEST_F(CloseBySignal, EachSignalSavesLikeAClose) {
  const std::pair<int, const char*> cases[] = {
      {SIGTERM, "127.0.0.2"}, {SIGINT, "127.0.0.3"}, {SIGHUP, "127.0.0.4"}};
  for (const auto& [number, address] : cases) {
    SCOPED_TRACE(number);
    CreateWindows(30010);  // the USB link is selected: nothing is sent
    form1_->show();
    form1_->System().InstrumentAddress()->setText(address);
    exit_code_ = -1;
    {
      CloseOnSignal watcher;
      Watch(watcher);
      std::raise(number);
      EXPECT_TRUE(testing::PumpUntil([&] { return !form1_->isVisible(); }));
    }
    EXPECT_EQ(exit_code_, 0);
    EXPECT_NE(ReadFile("app.ini").indexOf(QByteArray("IPAddr=") + address), -1);
    program_.reset();
  }
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// A box that a person left open does not hold up the close.
TEST_F(CloseBySignal, AnOpenModalBoxDoesNotHoldUpTheClose) {
  CreateWindows(30010);
  form1_->show();
  form1_->Lua().Note(5)->setText("saved anyway");
  CloseOnSignal watcher;
  Watch(watcher);
  QDialog box(form1_);
  bool gave_up = false;
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  // Only a safety net: the signal closes the box at once.
  QTimer::singleShot(60000, &box, [&] {
    gave_up = true;
    box.reject();
  });
  box.exec();
  EXPECT_FALSE(gave_up);
  EXPECT_TRUE(testing::PumpUntil([&] { return !form1_->isVisible(); }));
  EXPECT_EQ(exit_code_, 0);
  EXPECT_NE(ReadFile("app.ini").indexOf("LuaNote5=saved anyway"), -1);
}

class UnattendedSave : public testing::ShellTest {};

// Nobody is there to answer a box: the reason goes to standard error and the exit code says
// the save failed.
TEST_F(UnattendedSave, AFailedSaveGoesToStandardErrorNotIntoABox) {
  const QString folder = Folder() + "/settings";
  QDir().mkpath(folder);
  Form1Options options;
  options.folders.preferred = folder;
  options.folders.fallback = folder;
  TForm1 form(Link(), dialogs_, options);
  form.show();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  WriteFile("settings", "a file where the folder was");
  CloseOnSignal watcher;
  int exit_code = -1;
  QObject::connect(&watcher, &CloseOnSignal::Received, &form,
                   [&] { exit_code = form.CloseUnattended(); });
  ::testing::internal::CaptureStderr();
  std::raise(SIGTERM);
  const bool closed = testing::PumpUntil([&] { return !form.isVisible(); });
  const std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(closed);
  EXPECT_EQ(exit_code, 1);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_NE(QString::fromStdString(error).indexOf("设置未能保存"), -1) << error;
  EXPECT_NE(QString::fromStdString(error).indexOf(folder + "/app.ini"), -1) << error;
}

}  // namespace
}  // namespace velmax
