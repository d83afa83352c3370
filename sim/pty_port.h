// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual instrument's serial port: a pseudo-terminal pair whose slave is reached through a
// symbolic link at a fixed path, as a USB instrument is reached through its /dev/serial/by-id
// link. Closing it is a pulled cable: the host's open port hangs up and the path disappears;
// opening it again makes a new pair (a new /dev/pts number) behind the same path.
#pragma once

#include <cstdint>
#include <string>

namespace norvane {

class PtyPort {
 public:
  explicit PtyPort(std::string link_path) : link_path_(std::move(link_path)) {}
  ~PtyPort() { Close(); }
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  // Makes the pair and links its slave at the path (an existing symbolic link there is
  // replaced; anything else is refused).
  bool Open(std::string* error);
  // Hangs up the host's side and removes the link; harmless when closed.
  void Close();
  bool IsOpen() const { return master_ >= 0; }

  const std::string& LinkPath() const { return link_path_; }
  const std::string& SlaveName() const { return slave_name_; }
  int MasterDescriptor() const { return master_; }

  // Writes all bytes; a reader that stops reading for `limit_ms` loses the rest, as on a
  // cable that was pulled, so it never stalls the instrument.
  void Write(const std::uint8_t* bytes, std::size_t n, int limit_ms);

 private:
  std::string link_path_;
  std::string slave_name_;
  int master_ = -1;
  int slave_ = -1;
  bool linked_ = false;
};

}  // namespace norvane
