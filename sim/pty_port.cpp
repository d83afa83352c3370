// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace norvane {

namespace {

std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool PtyPort::Open(std::string* error) {
  if (IsOpen()) return true;
  char name[128] = {};
  // A pair that got the number of the one before is kept aside while another is made, so
  // the device comes back under a new number, as a re-enumerated USB device does.
  int spare = -1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
      *error = std::string("pseudo-terminal: ") + std::strerror(errno);
      if (spare >= 0) close(spare);
      Close();
      return false;
    }
    if (slave_name_.empty() || slave_name_ != name || attempt == 1) break;
    spare = master_;
  }
  if (spare >= 0) close(spare);
  slave_name_ = name;
  // Keeping the slave open ourselves lets clients come and go without the master reporting
  // a hang-up; raw mode keeps the line discipline from echoing or translating bytes.
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    *error = std::string("pseudo-terminal slave: ") + std::strerror(errno);
    Close();
    return false;
  }
  termios raw{};
  tcgetattr(slave_, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave_, TCSANOW, &raw);
  struct stat existing {};
  if (lstat(link_path_.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      *error = link_path_ + " exists and is not a symbolic link";
      Close();
      return false;
    }
    unlink(link_path_.c_str());
  }
  if (symlink(name, link_path_.c_str()) != 0) {
    *error = link_path_ + ": " + std::strerror(errno);
    Close();
    return false;
  }
  linked_ = true;
  return true;
}

void PtyPort::Close() {
  if (linked_) unlink(link_path_.c_str());
  linked_ = false;
  // Closing every master descriptor hangs the slave up: the host's reads fail from now on.
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = -1;
  master_ = -1;
}

void PtyPort::Write(const std::uint8_t* bytes, std::size_t n, int limit_ms) {
  if (!IsOpen()) return;
  const std::int64_t give_up = MonotonicMs() + limit_ms;
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = write(master_, bytes + done, n - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) {
      std::cerr << "norvane-sim: pty write: " << std::strerror(errno) << std::endl;
      return;
    }
    const std::int64_t now = MonotonicMs();
    if (now >= give_up) return;
    pollfd fd{master_, POLLOUT, 0};
    poll(&fd, 1, static_cast<int>(give_up - now));
  }
}

}  // namespace norvane
