// SPDX-License-Identifier: GPL-3.0-or-later
// norvane-sim as a child process on loopback, for the tests and benchmarks that need the real
// program: its output is read through a pipe, so a caller can wait for a line it prints.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace velmax::testing {

constexpr int kSimDeadlineMs = 20000;  // generous: the machine may be busy

// The program, started with the given options; stopped with SIGTERM when destroyed. It listens
// on 127.0.0.1 with a port of its own choice unless the options hold a `--udp ADDR:PORT`.
class SimProcess {
 public:
  static constexpr int kDeadlineMs = kSimDeadlineMs;

  explicit SimProcess(std::vector<std::string> options,
                      const std::string& path = NORVANE_SIM_PATH) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {path};
    if (std::find(options.begin(), options.end(), "--udp") == options.end()) {
      args.insert(args.end(), {"--udp", "127.0.0.1:0"});
    }
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
    // The port counts only once the program says it is ready: one that gave up on the way
    // (a state file it cannot read, say) has a port of 0.
    const std::string started = ReadUntil("norvane-sim: ready");
    const std::size_t at = started.find("norvane-sim: udp ");
    const std::size_t colon = at == std::string::npos ? at : started.find(':', at + 17);
    if (colon != std::string::npos && started.find("norvane-sim: ready") != std::string::npos) {
      port_ = static_cast<std::uint16_t>(std::atoi(started.c_str() + colon + 1));
    }
  }
  ~SimProcess() {
    Stop();
    if (out_ >= 0) close(out_);
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  std::uint16_t Port() const { return port_; }  // 0: it did not get ready
  bool Running() const { return pid_ > 0 && port_ != 0; }
  // Sends a signal to the program (SIGUSR1 pulls its pty's cable).
  void Signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
  }
  // How often `text` occurs in what the program has printed so far (after reading what
  // waits without blocking).
  int Count(const std::string& text, std::size_t from = 0) {
    Drain();
    int count = 0;
    for (std::size_t at = seen_.find(text, from); at != std::string::npos;
         at = seen_.find(text, at + text.size())) {
      ++count;
    }
    return count;
  }
  // The length of the output so far: a mark for Count's `from`.
  std::size_t Mark() { return Drain().size(); }

  // Stops the program and waits for it, up to the deadline (then it is killed); its exit
  // status, or -1.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    int status = 0;
    bool killed = false;
    // Its output is drained meanwhile: a program blocked on a full pipe could not stop.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        killed = true;
        break;
      }
      pollfd fd{out_, POLLIN, 0};
      if (out_ >= 0 && poll(&fd, 1, 50) > 0) {
        char chunk[4096];
        if (read(out_, chunk, sizeof chunk) <= 0) {
          close(out_);
          out_ = -1;
        }
      } else if (out_ < 0) {
        usleep(10000);
      }
    }
    pid_ = -1;
    return !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The program's output up to and including the first line after `from` that holds `text`.
  const std::string& ReadUntil(const std::string& text, std::size_t from = 0) {
    return ReadWhile([&] { return seen_.find(text, from) == std::string::npos; }, kDeadlineMs);
  }
  // Reads what the program printed until `text` has appeared `times` times (or the deadline
  // passed); returns everything read so far.
  const std::string& ReadUntilTimes(const std::string& text, int times,
                                    int deadline_ms = kDeadlineMs) {
    return ReadWhile([&] { return CountSeen(text) < times; }, deadline_ms);
  }
  // Takes what is waiting without blocking; returns everything read so far.
  const std::string& Drain() {
    for (;;) {
      pollfd fd{out_, POLLIN, 0};
      if (out_ < 0 || poll(&fd, 1, 0) <= 0) break;
      char chunk[4096];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) break;
      seen_.append(chunk, static_cast<std::size_t>(n));
    }
    return seen_;
  }

 private:
  template <typename Wanting>
  const std::string& ReadWhile(Wanting wanting, int deadline_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (wanting()) {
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
  int CountSeen(const std::string& text) const {
    int count = 0;
    for (std::size_t at = seen_.find(text); at != std::string::npos;
         at = seen_.find(text, at + text.size())) {
      ++count;
    }
    return count;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::uint16_t port_ = 0;
  std::string seen_;
};

}  // namespace velmax::testing
