// SPDX-License-Identifier: GPL-3.0-or-later
// The resident memory of this process, as the screenshot tool and the start-up benchmark
// print it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

namespace velmax {

// VmRSS of /proc/self/status in KiB; -1 where it cannot be read.
inline long ResidentKiB() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

}  // namespace velmax
