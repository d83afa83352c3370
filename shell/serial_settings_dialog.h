// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog of our serial layer: the port (from the system's list, or any path typed
// in), the rate and the parity. OK applies the choice to the device.
#pragma once

#include <QDialog>

class QComboBox;

namespace velmax {

class SerialDevice;

class SerialSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  SerialSettingsDialog(SerialDevice& device, QWidget* parent);

  // Writes the dialog's choice into the device (also what OK does).
  void Apply();

  QComboBox* PortBox() const { return port_box_; }
  QComboBox* BaudBox() const { return baud_box_; }
  QComboBox* ParityBox() const { return parity_box_; }

 private:
  SerialDevice& device_;
  QComboBox* port_box_;
  QComboBox* baud_box_;
  QComboBox* parity_box_;
};

}  // namespace velmax
