// SPDX-License-Identifier: GPL-3.0-or-later
// A pipe chosen in the window's file dialogs: every file the window reads or writes (a setup,
// a capture, a reference, a Lua program, a firmware image, the readout log) is refused with a
// warning that names the file and why, at once, instead of blocking the window in open()
// until some other program opens the pipe's other end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "link_fixture.h"
#include "lua/lua_module.h"
#include "support/lua_driver.h"

namespace velmax {
namespace {

// Should the window block in open() all the same, the pipe's other end is opened after a
// while, so that a wrong program fails this test instead of hanging it.
class PipeUnblocker {
 public:
  explicit PipeUnblocker(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
  ~PipeUnblocker() {
    done_ = true;
    thread_.join();
  }
  bool Needed() const { return needed_; }

 private:
  void Run() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done_) {
      if (std::chrono::steady_clock::now() > deadline) {
        // Opening both ends of a pipe never blocks, and releases an open() waiting for one.
        const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) {
          needed_ = true;
          ::close(fd);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::string path_;
  std::atomic<bool> done_{false};
  std::atomic<bool> needed_{false};
  std::thread thread_;
};

class FileTypes : public testing::LinkedWindows {};

TEST_F(FileTypes, APipeChosenInAnyFileDialogIsRefusedWithAWarningAtOnce) {
  CreateWindows(30010);  // USB selected (no app.ini), port closed: nothing is sent
  form1_->show();
  const QString pipe = FilePath("pipe.csv");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const PipeUnblocker unblocker(QFile::encodeName(pipe).toStdString());

  struct Case {
    const char* what;
    std::function<void()> choose;
  };
  const std::vector<Case> cases = {
      {"文件 → 打开 (setup)", [&] { Window().OpenSetupAction()->trigger(); }},
      {"打开波形", [&] { Window().OpenCaptureAction()->trigger(); }},
      {"载入参考", [&] { Scope().LoadReference(); }},
      {"Lua file", [&] { testing::LuaButtons(form1_).OpenFile(); }},
      {"Lua download of a typed path",
       [&] {
         form1_->Lua().FileName()->setText(pipe);
         testing::LuaButtons(form1_).Download();
       }},
      {"firmware image", [&] { MaintenanceTab().OpenImage(); }},
      {"readout log", [&] { Readouts().LogToFileBox()->setChecked(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.messages.clear();
    dialogs_.warnings.clear();
    dialogs_.next_file_name = pipe;
    dialogs_.next_save_name = pipe;
    c.choose();
    ASSERT_EQ(dialogs_.warnings.size(), 1) << dialogs_.messages.join('\n').toStdString();
    EXPECT_TRUE(dialogs_.warnings[0].contains("pipe.csv")) << dialogs_.warnings[0].toStdString();
    EXPECT_TRUE(dialogs_.warnings[0].contains("不是普通文件"))
        << dialogs_.warnings[0].toStdString();
    EXPECT_FALSE(unblocker.Needed()) << "the window blocked in open()";
  }
  EXPECT_FALSE(Readouts().LogToFileBox()->isChecked());
}

}  // namespace
}  // namespace velmax
