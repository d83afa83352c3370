// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/link_state_text.h"

namespace velmax {

QString LinkStateText(const LinkStateView& view) {
  QString where;
  switch (view.interface_index) {
    case 0:
    case 1:
      where = QString(view.interface_index == 0 ? "以太网 " : "WiFi ") + view.address.trimmed() +
              ':' + view.port.trimmed();
      break;
    case 2:
      where = "USB " + (view.serial_path.isEmpty() ? QString("(未选串口)") : view.serial_path) +
              (view.serial_open ? " 已打开" : " 未打开");
      break;
    default:
      return "未选通信接口";
  }
  switch (view.last_exchange) {
    case EngineCommands::Exchange::kAnswered:
      return where + "，上次通信有应答";
    case EngineCommands::Exchange::kUnanswered:
      return where + "，上次通信无应答";
    case EngineCommands::Exchange::kRefused:
      return where + "，上次通信被仪器拒绝";
    case EngineCommands::Exchange::kNone:
      break;
  }
  return where + "，尚未通信";
}

}  // namespace velmax
