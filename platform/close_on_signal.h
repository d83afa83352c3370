// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP close the main window the normal way, so that the settings are
// saved. The handler only writes a byte into a pipe; a socket notifier on the UI thread closes
// whatever modal box is open (nobody is there to answer it) and emits Received.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace velmax {

class CloseOnSignal : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; only one instance may live at a time. A signal that arrives before
  // anything is connected waits in the pipe until the message loop runs.
  explicit CloseOnSignal(QObject* parent = nullptr);
  ~CloseOnSignal() override;

 signals:
  void Received();

 private:
  void OnSignal();

  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace velmax
