// SPDX-License-Identifier: GPL-3.0-or-later
// IdUDPServer1: the UDP listener for what the instrument prints. One socket on all local
// addresses at the print port; a reader thread takes every datagram from the socket as soon
// as it arrives (so a print flood does not overflow the socket's buffer while the UI thread
// draws) and keeps it, in order, until the UI thread takes the lot with TakeDatagrams.
// Datagrams are kept cut after their 4096th byte. What waits is bounded (kMaxWaitingDatagrams,
// kMaxWaitingBytes): under a flood faster than the console shows, the oldest datagrams waiting
// make room for the newest and are counted as dropped (the console, too, keeps the newest
// lines), so the window's memory and its answers stay bounded.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace velmax {

class PrintListener : public QObject {
  Q_OBJECT
 public:
  static constexpr std::size_t kMaxWaitingDatagrams = 5000;
  static constexpr std::size_t kMaxWaitingBytes = 2u << 20;
  // Datagrams taken off the socket at once before they are queued (and judged by the bound).
  static constexpr std::size_t kReadBatch = 256;

  explicit PrintListener(QObject* parent = nullptr);
  ~PrintListener() override;
  PrintListener(const PrintListener&) = delete;
  PrintListener& operator=(const PrintListener&) = delete;

  // Binds 0.0.0.0:port and starts the reader. On failure returns false, stays closed and
  // leaves the socket layer's error number in *error_number.
  bool Open(std::uint16_t port, int* error_number);
  // Stops the reader and closes the socket; harmless when closed. Datagrams already taken
  // from the socket stay for TakeDatagrams.
  void Close();
  std::uint16_t Port() const { return port_; }

  // Datagrams taken off the socket since the listener was made (any thread).
  std::uint64_t Received() const { return received_.load(); }
  // Of those, the datagrams dropped because the queue was full (any thread).
  std::uint64_t Dropped() const { return dropped_.load(); }
  // Datagrams queued and not taken yet (any thread).
  std::size_t Waiting() const;

  // Every datagram received since the last call, oldest first (UI thread).
  std::deque<QByteArray> TakeDatagrams();

 signals:
  // Queued to the UI thread once when datagrams wait and none were signalled since the last
  // TakeDatagrams.
  void DatagramsArrived();

 private:
  void ReadLoop();

  int socket_ = -1;
  int wake_ = -1;  // eventfd that ends the reader
  std::uint16_t port_ = 0;
  std::thread reader_;
  void Queue(std::vector<QByteArray>& batch);

  mutable std::mutex queue_mutex_;
  std::deque<QByteArray> queue_;
  std::size_t queue_bytes_ = 0;
  std::atomic<bool> signalled_{false};
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace velmax
