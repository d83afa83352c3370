// SPDX-License-Identifier: GPL-3.0-or-later
// What the status bar shows after "联机状态：": the interface in use, the instrument's address
// and port or the serial port (open or closed), and how the last exchange ended.
#pragma once

#include <QString>

#include "link/device_link.h"
#include "link/engine_commands.h"

namespace velmax {

struct LinkStateView {
  // The item of ComboBoxCommPort, -1 for none.
  int interface_index = DeviceLink::kUsbIndex;
  QString address;  // EditQzIPAddr
  QString port;     // EditScanPort
  QString serial_path;
  bool serial_open = false;
  EngineCommands::Exchange last_exchange = EngineCommands::Exchange::kNone;
};

QString LinkStateText(const LinkStateView& view);

}  // namespace velmax
