// SPDX-License-Identifier: GPL-3.0-or-later
// How printed UDP text becomes console lines. Each datagram is cut after 4096 bytes, a final
// LF (and a CR before it) closes the line, and PrintLineState remembers how the previous
// datagram ended: after LF the next text starts a new line, after CR an LF may still follow,
// after any other byte the next text continues the last line.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace velmax {

// What one datagram does to the console.
struct PrintEffect {
  enum class Kind { kNothing, kAppend, kNewLine };
  Kind kind = Kind::kNothing;
  QString text;  // decoded from the code page; no line end inside the text's own ends
};

class PrintLineState {
 public:
  static constexpr std::size_t kBufferBytes = 4096;  // UdpPrintBuffer
  enum Value { kLineClosed = 0, kAfterCr = 1, kLineOpen = 2 };

  PrintEffect Take(const char* bytes, std::size_t size);
  PrintEffect Take(const QByteArray& datagram) {
    return Take(datagram.constData(), static_cast<std::size_t>(datagram.size()));
  }
  Value State() const { return state_; }

 private:
  Value state_ = kLineClosed;
};

}  // namespace velmax
