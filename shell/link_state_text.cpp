// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/link_state_text.h"

#include "link/device_link.h"
#include "platform/translation.h"

namespace velmax {

// Builds the text in two steps: the first switch puts the interface with its address or serial
// port into where, and the second adds how the last exchange ended; an index that is no known
// interface returns at once, without the second step.
QString LinkStateText(const LinkStateView& view) {
  QString where;
  switch (view.interface_index) {
    case DeviceLink::kEthernetIndex:
    case DeviceLink::kWifiIndex:
      where = QString(view.interface_index == DeviceLink::kEthernetIndex ? T("以太网 ") : "WiFi ") +
              view.address.trimmed() + ':' + view.port.trimmed();
      break;
    case DeviceLink::kUsbIndex:
      where = "USB " + (view.serial_path.isEmpty() ? T("(未选串口)") : view.serial_path) +
              (view.serial_open ? T(" 已打开") : T(" 未打开"));
      break;
    default:
      return T("未选通信接口");
  }
  switch (view.last_exchange) {
    case EngineCommands::Exchange::kAnswered:
      return where + T("，上次通信有应答");
    case EngineCommands::Exchange::kUnanswered:
      return where + T("，上次通信无应答");
    case EngineCommands::Exchange::kRefused:
      return where + T("，上次通信被仪器拒绝");
    case EngineCommands::Exchange::kNone:
      break;
  }
  // kNone leaves the switch by its break, and a value that matches no case would end here too.
  return where + T("，尚未通信");
}

}  // namespace velmax
