// SPDX-License-Identifier: GPL-3.0-or-later
// The system tab as a user works it: the interface, the instrument's address and port, the
// serial port's buttons and the log. The one place that knows their object names; the
// interface goes by the item's text ("0-以太网", "1-WiFi", "2-USB").
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "support/controls.h"

namespace velmax::testing {

class SystemDriver : public Driver {
 public:
  using Driver::Driver;

  QComboBox* InterfaceBox() const { return Get<QComboBox>("ComboBoxCommPort"); }
  void SetInterface(const QString& item) const { Choose(InterfaceBox(), item); }
  QLineEdit* InstrumentAddressEdit() const { return Get<QLineEdit>("EditQzIPAddr"); }
  QLineEdit* ScanPortEdit() const { return Get<QLineEdit>("EditScanPort"); }
  QPlainTextEdit* Log() const { return Get<QPlainTextEdit>("Memo1"); }

  // The serial port.
  QLabel* PortLabel() const { return Get<QLabel>("LabelPort"); }
  QPushButton* SerialSettingsButton() const { return Get<QPushButton>("Button92"); }
  QPushButton* OpenSerialButton() const { return Get<QPushButton>("Button101"); }
  QPushButton* CloseSerialButton() const { return Get<QPushButton>("Button102"); }
  void OpenSerial() const { OpenSerialButton()->click(); }
  void CloseSerial() const { CloseSerialButton()->click(); }
};

inline SystemDriver System(const QObject* root) { return SystemDriver(root); }

}  // namespace velmax::testing
