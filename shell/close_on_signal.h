// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM and SIGINT close the main window the normal way (so the settings are saved). The
// handler only writes a byte into a pipe; a socket notifier on the UI thread does the closing.
#pragma once

#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QWidget;

namespace velmax {

class CloseOnSignal : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; only one instance may live at a time.
  explicit CloseOnSignal(QWidget* window);
  ~CloseOnSignal() override;

 private:
  void OnSignal();

  QPointer<QWidget> window_;
  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace velmax
