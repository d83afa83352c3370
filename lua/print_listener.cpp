// SPDX-License-Identifier: GPL-3.0-or-later
#include "lua/print_listener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMetaObject>
#include <cerrno>

#include "lua/print_line_state.h"

namespace velmax {
namespace {

// As much as the kernel grants: a burst of short datagrams must fit while the reader is
// descheduled on a busy machine.
constexpr int kReceiveBufferBytes = 8 << 20;

}  // namespace

PrintListener::PrintListener(QObject* parent) : QObject(parent) {}

PrintListener::~PrintListener() { Close(); }

bool PrintListener::Open(std::uint16_t port, int* error_number) {
  Close();
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error_number = errno;
    return false;
  }
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    *error_number = errno;
    close(fd);
    return false;
  }
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    *error_number = errno;
    close(fd);
    return false;
  }
  socket_ = fd;
  wake_ = wake;
  port_ = port;
  reader_ = std::thread([this] { ReadLoop(); });
  return true;
}

void PrintListener::Close() {
  if (socket_ < 0) return;
  const std::uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) {
    // The eventfd cannot be full after one write; the reader ends on the next wake-up anyway.
  }
  if (reader_.joinable()) reader_.join();
  close(socket_);
  close(wake_);
  socket_ = -1;
  wake_ = -1;
}

void PrintListener::ReadLoop() {
  std::vector<QByteArray> batch;
  char buffer[PrintLineState::kBufferBytes];
  for (;;) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    // A datagram longer than the buffer is cut by the kernel: the rest would not be shown.
    // At most one batch between two polls, so that a flood that never lets the socket run
    // dry is queued (and bounded) as it comes and Close is still heard.
    while (batch.size() < kReadBatch) {
      const ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      batch.emplace_back(buffer, static_cast<int>(n));
    }
    if (!batch.empty()) Queue(batch);
  }
}

void PrintListener::Queue(std::vector<QByteArray>& batch) {
  const std::size_t count = batch.size();
  std::size_t dropped = 0;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    for (QByteArray& datagram : batch) {
      queue_bytes_ += static_cast<std::size_t>(datagram.size());
      queue_.push_back(std::move(datagram));
      while (queue_.size() > kMaxWaitingDatagrams || queue_bytes_ > kMaxWaitingBytes) {
        queue_bytes_ -= static_cast<std::size_t>(queue_.front().size());
        queue_.pop_front();
        ++dropped;
      }
    }
  }
  batch.clear();
  if (dropped != 0) dropped_.fetch_add(dropped);
  received_.fetch_add(count);
  if (!signalled_.exchange(true)) {
    QMetaObject::invokeMethod(this, &PrintListener::DatagramsArrived, Qt::QueuedConnection);
  }
}

std::size_t PrintListener::Waiting() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return queue_.size();
}

std::deque<QByteArray> PrintListener::TakeDatagrams() {
  std::deque<QByteArray> taken;
  signalled_.store(false);
  std::lock_guard<std::mutex> lock(queue_mutex_);
  taken.swap(queue_);
  queue_bytes_ = 0;
  return taken;
}

}  // namespace velmax
