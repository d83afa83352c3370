// SPDX-License-Identifier: GPL-3.0-or-later
// The communication form TFormTcp: never shown. Its creation makes the device link (serial
// device, UDP client, command engine, reply parser) and starts the engine thread; it shows
// what the engine reports in the main window and the calibration window.
#pragma once

#include <QObject>
#include <memory>

#include "link/link_session.h"

namespace velmax {

class TForm1;
class TFormCalib;
class QueuedUiThread;

struct FormTcpOptions {
  LinkSettings link;
};

class TFormTcp : public QObject {
  Q_OBJECT
 public:
  TFormTcp(TForm1& form1, TFormCalib& calib, FormTcpOptions options = {});
  ~TFormTcp() override;  // stops the engine thread

  LinkSession& Session() { return *session_; }
  // Ends the engine thread; safe to call twice.
  void Stop();

 private:
  class Outputs;
  class View;

  TForm1& form1_;
  std::unique_ptr<QueuedUiThread> ui_thread_;
  std::unique_ptr<Outputs> outputs_;
  std::unique_ptr<View> view_;
  SystemClock clock_;
  std::unique_ptr<LinkSession> session_;
};

}  // namespace velmax
