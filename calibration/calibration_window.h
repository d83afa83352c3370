// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration window TFormCalib ("模拟量校准"): created hidden, shown by "模拟量校准" without
// blocking the main window, kept above it and centred on it. Three tabs: input points (the
// latest raw reading with a typed reference, written as a float point), output points
// (setting codes sent to 0x0080/0x0082/0x0084, measured values written as blocks) and the
// reset to theoretical values; its log Memo1 shows what it did and the decoder's
// calibration lines. Every write is posted through EngineCommands, except the first
// "设置TVCC", which is sent at once.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>

#include "link/device_state.h"

class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace velmax {

class Dialogs;
class EngineCommands;
struct CalibOutputBlock;

class TFormCalib : public QWidget {
  Q_OBJECT
 public:
  // `state` is the window's DeviceStatus (UI thread): the raw readings that input points
  // take, and CalibParams. `main_window` owns the window (its Qt parent).
  TFormCalib(EngineCommands& engine, Dialogs& dialogs, DeviceStatus& state, QWidget* main_window);

  // The log keeps the newest lines, as Memo1 of the main window does.
  static constexpr int kLogLines = 10000;

  // Shows the window (not modal), centred on the main window the first time.
  void ShowCalib();
  void AddLine(const QString& line);  // a new last line of the log
  QPlainTextEdit* Log() const { return memo1_; }

  // The decoder has put a new block into CalibParams (after its listing).
  void CalibParamsReceived();

  // How long "复制到其他量程" waits, from the moment the engine took its read, for the block.
  static constexpr int kCopyReadWaitMs = 2500;

  // Button row and the third tab.
  void ButtonClearClick();
  void Button12Click();
  void Button38Click();
  void Button17Click();
  void Button20Click();
  void Button13Click();
  void Button10Click();
  // Setting codes.
  void Button15Click();
  void Button18Click();
  void Button19Click();
  void Button21Click();
  void Button23Click();
  void Button25Click();
  void Button22Click();
  void Button24Click();
  void Button26Click();
  void Button27Click();
  // Output blocks.
  void ButtonWriteCalibTVCCClick();
  void ButtonDACVoltClick();
  void ButtonDACCurrClick();

 protected:
  // Tab and Shift+Tab go once round the window in screen order.
  bool focusNextPrevChild(bool next) override;

 private:
  enum class Way { kImmediate, kPosted };

  QWidget* BuildInputTab();
  QWidget* BuildOutputTab();
  QWidget* BuildResetTab();
  QLineEdit* AddEdit(QWidget* parent, const char* name, const char* text,
                     const QString& accessible_name);
  // `on_click` is a handler of this window or a callable.
  template <typename Slot>
  QPushButton* AddButton(QWidget* parent, const char* name, const char* caption,
                         const QString& row_label, Slot on_click);

  // The handler of every input point's button: `index` is its row of kInputPoints.
  void WriteInputPoint(int index);
  void SendSettingCode(QLineEdit* box, std::uint16_t reg, Way way);
  void WriteOutputBlock(const CalibOutputBlock& block);
  void FinishCopy();
  void WatchCopyRead();
  // The number in a box, or a log line naming the box and nothing.
  std::optional<double> NumberIn(QLineEdit* box);

  EngineCommands& engine_;
  Dialogs& dialogs_;
  DeviceStatus& state_;
  QTabWidget* page_control_ = nullptr;
  QPlainTextEdit* memo1_ = nullptr;
  std::array<QLineEdit*, 24> input_boxes_{};  // in the order of the input point table
  std::array<QLineEdit*, 2> tvcc_x_{}, tvcc_y_{};
  std::array<QLineEdit*, 4> dac_volt_x_{}, dac_volt_y_{}, dac_curr_x_{}, dac_curr_y_{};
  bool placed_ = false;

  // "复制到其他量程": its read of the block, and how long the engine has had it.
  bool copy_waiting_ = false;
  bool copy_read_taken_ = false;
  QElapsedTimer copy_read_clock_;
  QTimer copy_watch_;
};

}  // namespace velmax
