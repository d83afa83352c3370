// SPDX-License-Identifier: GPL-3.0-or-later
// A pseudo-terminal pair: the program opens the slave's path as its serial port, the test
// speaks on the master. The master is raw so bytes pass unchanged both ways.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmax::testing {

class PtyPeer {
 public:
  PtyPeer() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty");
    }
    slave_path_ = name;
    termios tio{};
    ::tcgetattr(master_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  }
  ~PtyPeer() {
    CloseMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& SlavePath() const { return slave_path_; }
  // The slave descriptor opened with the pair: keeps the slave side alive and shows the
  // terminal settings that the program applied.
  int SlaveDescriptor() const { return slave_; }
  int MasterDescriptor() const { return master_; }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  void Write(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (put <= 0) throw std::runtime_error("pty write");
      done += static_cast<std::size_t>(put);
    }
  }
  void Write(const std::string& text) {
    Write(std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  // Reads until n bytes came or the deadline passed; returns what came.
  std::vector<std::uint8_t> Read(std::size_t n,
                                 std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    std::vector<std::uint8_t> out;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (out.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd pfd{master_, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
      std::uint8_t chunk[4096];
      const std::size_t want = n - out.size() < sizeof chunk ? n - out.size() : sizeof chunk;
      const ssize_t got = ::read(master_, chunk, want);
      if (got <= 0) break;
      out.insert(out.end(), chunk, chunk + got);
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

}  // namespace velmax::testing
