// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog of our serial layer: the port (from the system's list, by stable name and
// description, or any path typed in), the rate and the parity. OK applies the choice to the
// device.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QComboBox;

namespace velmax {

class SerialDevice;

class SerialSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  SerialSettingsDialog(SerialDevice& device, QWidget* parent);

  // Writes the dialog's choice into the device (also what OK does).
  void Apply();

  struct PortChoice {
    QString label;  // "usb-Norvane_..._if00  (description, ttyACM0)", or the path
    QString path;   // the by-id link when the port has one, else the device node
  };
  // The ports of the system, as the port box lists them.
  static std::vector<PortChoice> PortChoices();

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
