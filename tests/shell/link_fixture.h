// SPDX-License-Identifier: GPL-3.0-or-later
// The program's objects created in their order around a real link, with the settings folder
// and the instrument's address and port under the test's control.
#pragma once

#include <QLineEdit>
#include <memory>
#include <vector>

#include "calibration/calibration_window.h"
#include "link/modbus_frames.h"
#include "shell/engine_bridge.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "shell_fixture.h"
#include "support/calibration_driver.h"
#include "support/dio_driver.h"
#include "support/maintenance_driver.h"
#include "support/outputs_driver.h"
#include "support/readouts_driver.h"
#include "support/recording_sink.h"
#include "support/scope_driver.h"
#include "support/system_driver.h"
#include "support/udp_peer.h"
#include "support/window_driver.h"
#include "support/with_crc.h"
#include "system/system_tab.h"

namespace velmax::testing {

class LinkedWindows : public ShellTest {
 protected:
  // Creates TFormTcp, TForm1 (reading app.ini from the test's folder) and TFormCalib, points
  // EditScanPort at `scan_port` before anything can be sent, then starts the engine thread.
  void CreateWindows(std::uint16_t scan_port) {
    program_ = std::make_unique<Program>(dialogs_, TestProgramOptions());
    form1_ = &program_->Form1();
    calib_ = &program_->FormCalib();
    form_tcp_ = &program_->FormTcp();
    form1_->System().ScanPort()->setText(QString::number(scan_port));
    program_->Start();
  }
  void TearDown() override {
    program_.reset();
    ShellTest::TearDown();
  }

  // The next datagram at the peer, with the UI thread's events running meanwhile (what the
  // engine shows reaches the windows as queued signals).
  std::optional<Datagram> NextDatagram(UdpPeer& peer, int deadline_ms = 10000) {
    std::optional<Datagram> got;
    PumpUntil(
        [&] {
          got = peer.Receive(std::chrono::milliseconds(5));
          return got.has_value();
        },
        deadline_ms);
    return got;
  }

  // The main window's controls as a user works them.
  ScopeDriver Scope() const { return ScopeDriver(form1_); }
  OutputsDriver Outputs() const { return OutputsDriver(form1_); }
  ReadoutsDriver Readouts() const { return ReadoutsDriver(form1_); }
  CalibrationDriver Calib() const { return CalibrationDriver(calib_); }
  DioDriver Dio() const { return DioDriver(form1_); }
  MaintenanceDriver MaintenanceTab() const { return MaintenanceDriver(form1_); }
  SystemDriver SystemTab() const { return SystemDriver(form1_); }
  WindowDriver Window() const { return WindowDriver(form1_); }

  std::unique_ptr<Program> program_;
  TForm1* form1_ = nullptr;
  TFormCalib* calib_ = nullptr;
  TFormTcp* form_tcp_ = nullptr;
};

}  // namespace velmax::testing
