// SPDX-License-Identifier: GPL-3.0-or-later
// The three windows created in the program's order around a real link, with the settings
// folder and the instrument's address and port under the test's control.
#pragma once

#include <QLineEdit>
#include <memory>
#include <vector>

#include "calibration/calibration_window.h"
#include "link/modbus_frames.h"
#include "shell/system_tab.h"
#include "shell/main_window.h"
#include "shell/engine_bridge.h"
#include "shell_fixture.h"
#include "support/recording_sink.h"
#include "support/udp_peer.h"

namespace velmax::testing {

// Bytes followed by their CRC.
inline std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  bytes.resize(n + 2);
  AppendCrc(bytes.data(), 0, n);
  return bytes;
}

class LinkedWindows : public ShellTest {
 protected:
  // Creates TForm1 (reading app.ini from the test's folder), points EditScanPort at
  // `scan_port` before anything can be sent, then TFormCalib and TFormTcp.
  void CreateWindows(std::uint16_t scan_port) {
    Form1Options options;
    options.folders.preferred = Folder();
    options.folders.fallback = Folder();
    form1_ = std::make_unique<TForm1>(options);
    form1_->System().ScanPort()->setText(QString::number(scan_port));
    calib_ = new TFormCalib(form1_.get());
    form1_->SetCalibWindow(calib_);
    FormTcpOptions tcp_options;
    tcp_options.link.broadcast_address = "127.255.255.255";
    form_tcp_ = std::make_unique<TFormTcp>(*form1_, *calib_, tcp_options);
  }
  void TearDown() override {
    form_tcp_.reset();
    form1_.reset();
    ShellTest::TearDown();
  }

  // The next datagram at the peer, with the UI thread's events running meanwhile (the engine
  // thread waits for the UI thread to parse each reply).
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

  std::unique_ptr<TForm1> form1_;
  TFormCalib* calib_ = nullptr;
  std::unique_ptr<TFormTcp> form_tcp_;
};

}  // namespace velmax::testing
