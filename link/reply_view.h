// SPDX-License-Identifier: GPL-3.0-or-later
// What the reply decoder shows. The decoder runs on the engine thread: implementations copy
// what they show (a snapshot of the readings, a line) and queue it to the UI thread. The
// status passed in is the engine's DeviceState, valid only during the call.
#pragma once

#include <string>

#include "link/device_state.h"

namespace velmax {

class ReplyView {
 public:
  virtual ~ReplyView() = default;
  // A status reply (0x0008 x 24) was decoded: DioWords and Readings are new. Recolour the
  // ShapeX/ShapeY indicators and write the eight reading labels.
  virtual void ShowStatus(const DeviceStatus& state) = 0;
  // A raw-readings reply (0x0040 x 18) was decoded: RawReadings are new.
  virtual void ShowRawReadings(const DeviceStatus& state) = 0;
  // A search reply was stored as record state.DeviceCount - 1 of DeviceTable.
  virtual void ShowSearchReply(const DeviceStatus& state) = 0;
  // A line for the calibration window's log (exception replies, write confirmations, the
  // listing of the calibration block).
  virtual void AddCalibLine(const std::string& utf8) = 0;
  // The calibration block was decoded into `params` and listed.
  virtual void CalibParamsDecoded(const CalibParams& params) { static_cast<void>(params); }
  // A line for Memo1 of the system-settings tab ("分析数据异常", exception replies).
  virtual void AddSystemLine(const std::string& utf8) = 0;
  // The cause of an error whose user line is fixed, for a diagnostic log.
  virtual void AddDiagnosticLine(const std::string& /*text*/) {}
};

}  // namespace velmax
