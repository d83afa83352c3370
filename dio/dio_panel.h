// SPDX-License-Identifier: GPL-3.0-or-later
// The digital I/O panel Panel4: ten columns D9 (left) to D0 (right), each with its caption, the
// ShapeX indicator (bit n of status word 0x0008), the tick box CheckBoxDn (writes register
// 0x0140 + n), the ShapeY indicator (bit n of word 0x000A) and the button SpeedButtonYn
// (toggles coil n), after a column of captions naming those four rows. The panel only posts
// writes; the indicators follow the status replies.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>

class QCheckBox;
class QFrame;
class QToolButton;
class QWidget;

namespace velmax {

class EngineCommands;
class ShapeIndicator;
struct DeviceStatus;

class DioPanel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kLines = 10;

  DioPanel(EngineCommands& commands, QWidget* parent_widget);

  QFrame* Panel() const { return panel_; }

  // Recolours the indicators from DioWords[0] (ShapeX) and DioWords[2] (ShapeY).
  void ShowStatus(const DeviceStatus& state);

  void CheckBoxD0Click();
  void CheckBoxD1Click();
  void CheckBoxD2Click();
  void CheckBoxD3Click();
  void CheckBoxD4Click();
  void CheckBoxD5Click();
  void CheckBoxD6Click();
  void CheckBoxD7Click();
  void CheckBoxD8Click();
  void CheckBoxD9Click();
  // Shared by all ten buttons: the line number comes from the sender's object name.
  void SpeedButtonY7Click(QObject* sender);

 private:
  void PostLineSetting(int line);

  EngineCommands& commands_;
  QFrame* panel_;
  std::array<ShapeIndicator*, kLines> shape_x_{};
  std::array<ShapeIndicator*, kLines> shape_y_{};
  std::array<QCheckBox*, kLines> check_d_{};
  std::array<QToolButton*, kLines> button_y_{};
  std::array<std::uint8_t, kLines> coil_state_{};  // host-side state bit of each button
  // The bits the indicators show, once a reply has come.
  bool shown_any_ = false;
  std::uint16_t shown_inputs_ = 0;
  std::uint16_t shown_coils_ = 0;
};

}  // namespace velmax
