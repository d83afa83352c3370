// SPDX-License-Identifier: GPL-3.0-or-later
// velmax-cli as a process (norvane-sim is tests/support/sim_process.h). Every wait has a deadline,
// so a stuck program fails a test instead of hanging it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace velmax::testing {

constexpr int kProcessDeadlineMs = 60000;  // generous: the machine may be busy

// Where a started program's standard output goes: a pipe the test reads, nowhere (`>&-`), or
// a device that refuses every byte (`> /dev/full`).
enum class Output { kPipe, kClosed, kFull };

// Starts `args` with standard output (as `output` says) and standard error on pipes, standard
// input from the file `input` when one is named; -1 as pid on failure.
inline pid_t Spawn(const std::vector<std::string>& args, int* out, int* err,
                   const std::string& input = "", Output output = Output::kPipe) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0) return -1;
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output == Output::kPipe) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  } else if (output == Output::kClosed) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  *out = out_pipe[0];
  *err = err_pipe[0];
  return pid;
}

struct CliResult {
  int exit_code = -1;  // -1: killed at the deadline or not started
  std::string out;
  std::string err;
  double seconds = 0;  // from start to exit
};

// Runs `program` with `args` to its end (killed at the deadline), standard input from the file
// `input` when one is named.
inline CliResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                            const std::string& input = "", Output output = Output::kPipe) {
  std::vector<std::string> full = {program};
  full.insert(full.end(), args.begin(), args.end());
  CliResult result;
  const auto start = std::chrono::steady_clock::now();
  int out = -1;
  int err = -1;
  const pid_t pid = Spawn(full, &out, &err, input, output);
  if (pid <= 0) return result;
  const auto end = start + std::chrono::milliseconds(kProcessDeadlineMs);
  bool out_open = true;
  bool err_open = true;
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fds[2] = {{out_open ? out : -1, POLLIN, 0}, {err_open ? err : -1, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) break;
    char chunk[65536];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(n));
      } else {
        (i == 0 ? out_open : err_open) = false;
      }
    }
  }
  if (out_open || err_open) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(out);
  close(err);
  if (WIFEXITED(status) && !(out_open || err_open)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// Runs velmax-cli with `args` to its end.
inline CliResult RunCliProcess(const std::vector<std::string>& args,
                               const std::string& input = "") {
  return RunProcess(VELMAX_CLI_PATH, args, input);
}

// Runs velmax-cli with `args` to its end, its standard output as `output` says.
inline CliResult RunCliProcess(const std::vector<std::string>& args, Output output) {
  return RunProcess(VELMAX_CLI_PATH, args, "", output);
}

// A UDP port on loopback that nobody holds at this moment (taken and released again).
inline std::uint16_t FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace velmax::testing
