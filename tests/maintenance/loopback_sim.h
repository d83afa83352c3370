// SPDX-License-Identifier: GPL-3.0-or-later
// norvane-sim as a child process for the window tests: started on a loopback address with the
// given options, its output read with deadlines, stopped with SIGTERM.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace velmax::testing {

class LoopbackSim {
 public:
  static constexpr int kDeadlineMs = 20000;

  // `udp` is ADDR:PORT on loopback (port 0: the system picks one).
  LoopbackSim(const std::string& udp, std::vector<std::string> options) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {NORVANE_SIM_PATH, "--udp", udp, "--print-port", "0"};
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
    const std::size_t at = started.find("norvane-sim: udp ");
    if (at != std::string::npos) {
      const std::size_t colon = started.find(':', at + 17);
      if (colon != std::string::npos) {
        port_ = static_cast<std::uint16_t>(std::atoi(started.c_str() + colon + 1));
      }
    }
  }
  ~LoopbackSim() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
  }
  LoopbackSim(const LoopbackSim&) = delete;
  LoopbackSim& operator=(const LoopbackSim&) = delete;

  std::uint16_t Port() const { return port_; }
  bool Running() const { return pid_ > 0 && port_ != 0; }

  // Reads what the program printed until `text` has appeared `times` times (or the deadline
  // passed); returns everything read so far.
  const std::string& ReadUntil(const std::string& text, int times = 1,
                               int deadline_ms = kDeadlineMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (Count(text) < times) {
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
  // Takes what is waiting without blocking.
  const std::string& Drain() {
    pollfd fd{out_, POLLIN, 0};
    while (out_ >= 0 && poll(&fd, 1, 0) > 0) {
      char chunk[1024];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) break;
      seen_.append(chunk, static_cast<std::size_t>(n));
    }
    return seen_;
  }

  int Count(const std::string& text) const {
    int count = 0;
    for (std::size_t at = seen_.find(text); at != std::string::npos;
         at = seen_.find(text, at + text.size())) {
      ++count;
    }
    return count;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::uint16_t port_ = 0;
  std::string seen_;
};

}  // namespace velmax::testing
