// SPDX-License-Identifier: GPL-3.0-or-later
// norvane-sim as a child process on a free loopback port, for the Lua tests that need the real
// program (its print datagrams, its stop signal). Stopped with SIGTERM when destroyed.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace velmax::testing {

class SimProcess {
 public:
  static constexpr int kDeadlineMs = 20000;  // generous: the machine may be busy

  explicit SimProcess(std::vector<std::string> options) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {NORVANE_SIM_PATH, "--udp", "127.0.0.1:0"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, NORVANE_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
    const std::string started = ReadUntil("norvane-sim: ready");
    const std::size_t at = started.find("udp 127.0.0.1:");
    if (at != std::string::npos) {
      port_ = static_cast<std::uint16_t>(std::atoi(started.c_str() + at + 14));
    }
  }
  ~SimProcess() {
    Stop();
    if (out_ >= 0) close(out_);
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  std::uint16_t Port() const { return port_; }

  // Sends SIGTERM and waits for the program; its exit status, or -1.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const int code = WaitExit(&status) ? status : -1;
    pid_ = -1;
    return code;
  }

  // The program's output up to and including the first line that holds `text`.
  std::string ReadUntil(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (seen_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || out_ < 0) break;
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
      char chunk[1024];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) break;
      seen_.append(chunk, static_cast<std::size_t>(n));
    }
    return seen_;
  }

 private:
  // Waits up to the deadline; a program that does not stop is killed and counts as failed.
  bool WaitExit(int* exit_status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        return false;
      }
      usleep(10000);
    }
    if (!WIFEXITED(status)) return false;
    *exit_status = WEXITSTATUS(status);
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::uint16_t port_ = 0;
  std::string seen_;
};

}  // namespace velmax::testing
