// SPDX-License-Identifier: GPL-3.0-or-later
// The "网络分析" tab: a frequency sweep of the generator's sine with both channels captured at
// each point, and the gain and phase of the response channel over the reference channel
// plotted on a log axis (BodePlot), with its -3 dB corner, a cursor readout and the CSV and
// picture exports.
//
// The sweep runs on the UI thread as a chain of events, never waiting: each point sends the
// generator block at once (as "开始输出" does), waits its settling time on a timer, then sends
// the acquisition block with a rate, depth and ranges of its own and lets the engine read out
// one capture, which the engine's publication hands back (CaptureReady). The engine thread
// owns the link throughout; the sweep only borrows the engine's capture inputs from the scope
// (AnalyzerHost), and gives them back at the end.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "analyzer/bode_plot.h"
#include "core/bode.h"
#include "platform/setup_runner.h"
#include "platform/translation.h"

class QComboBox;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;

namespace velmax {

class Dialogs;
class EngineCommands;
class SetupValues;
class ValueLabel;

// What a sweep needs of the other modules, given by the main window.
struct AnalyzerHost {
  // Whether acquisition runs ("自动刷新波形" ticked), and its stop as "停止采集" does it.
  std::function<bool()> acquisition_running;
  std::function<void()> stop_acquisition;
  // The depth and rate the engine reads out with, and whether it reads out at all.
  std::function<void(std::uint32_t samples, int rate_index, bool read)> capture_inputs;
  // The engine's capture inputs back to the scope's controls, sending nothing.
  std::function<void()> restore_inputs;
  // The same, and the instrument's acquisition registers back to the scope's controls; the
  // acquisition started again when it ran before the sweep.
  std::function<void(bool was_running)> restore_acquisition;
  // The generator's on flag, and "开始输出" with the outputs' own boxes.
  std::function<bool()> generator_on;
  std::function<void()> restart_generator;
  // A sweep began (true) or ended: the scope's acquisition and the outputs take no input
  // meanwhile, so that nothing else moves the instrument under it.
  std::function<void(bool sweeping)> sweeping;
};

class AnalyzerModule : public QObject {
  Q_OBJECT

 public:
  // Generous: a busy machine, a slow link. Beyond the capture's own duration.
  static constexpr int kCaptureLimitMs = 10000;

  AnalyzerModule(EngineCommands& engine, Dialogs& dialogs, AnalyzerHost host, QWidget* page);

  BodePlot& Plot() const { return *plot_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* StopButton() const { return stop_; }
  bool Sweeping() const { return sweep_.has_value(); }
  const std::vector<bode::Point>& Points() const { return points_; }
  const std::optional<bode::Corner>& Corner() const { return corner_; }

  // The sweep's settings as setup keys, and the steps that set them (nothing is sent).
  void SaveSetup(SetupValues& setup) const;
  std::vector<SetupStep> SetupSteps(const SetupValues& setup);

  static QString ProgressText(int n, int count, int hz) {
    return T("第 %1 点，共 %2 点：%3 Hz").arg(n).arg(count).arg(hz);
  }
  static QString MeasuredText(int n, int count) {
    return T("已测 %1 点，共 %2 点").arg(n).arg(count);
  }
  static QString AcquisitionStoppedText() {
    return T("采集已停止：扫描期间两个通道归网络分析使用");
  }
  static QString DoneText(int count) { return T("扫描完成：%1 点").arg(count); }
  static QString StoppedText(int count) { return T("扫描已停止：保留已测的 %1 点").arg(count); }
  static QString LinkLostText(int count) {
    return T("联机中断：扫描已停止，保留已测的 %1 点").arg(count);
  }
  static QString RefusedText(int hz, int count) {
    return T("仪器拒绝了 %1 Hz 这一点的命令：扫描已停止，保留已测的 %2 点").arg(hz).arg(count);
  }

 public slots:
  void StartSweep();  // "开始扫描"
  void StopSweep();   // "停止扫描"
  // The engine published a capture (TFormTcp::CaptureReady).
  void CaptureReady();
  // How the engine's last exchange ended changed, to `exchange` (EngineCommands::Exchange).
  void ExchangeEnded(int exchange);
  void ExportCsv();  // "导出CSV"
  void SaveImage();  // "保存图片"

 signals:
  void Notice(const QString& text);  // where a file went, for the status bar
  void SweepEnded();

 private:
  struct Sweep {
    std::vector<int> frequencies;
    int index = 0;
    int vpp_mv = 0;
    int offset_mv = 0;
    int settle_ms = 0;
    int reference = 0;  // 0 CH1, 1 CH2; the response is the other one
    int ranges[2] = {0, 0};
    int tries = 0;
    bool narrowed = false;
    bode::CapturePlan plan;
    std::uint64_t published_before = 0;
    bool capturing = false;
    bool acquisition_was_running = false;
    bool generator_was_on = false;
  };
  enum class End { kDone, kStopped, kLinkLost, kRefused };

  void BuildControls(QWidget* page);
  void ShowLine(const QString& text);
  void ShowProgress();
  // The steps of one point.
  void PlayPoint();
  void CapturePoint();
  void MeasureCapture(const float* ch1, const float* ch2);
  void Finish(End end);
  bool SendGenerator(int hz, bool run);
  QWidget* Owner() const;

  EngineCommands& engine_;
  Dialogs& dialogs_;
  AnalyzerHost host_;

  QSpinBox* start_hz_ = nullptr;
  QSpinBox* stop_hz_ = nullptr;
  QSpinBox* points_box_ = nullptr;
  QComboBox* spacing_ = nullptr;
  QSpinBox* vpp_ = nullptr;
  QSpinBox* offset_ = nullptr;
  QComboBox* reference_ = nullptr;
  ValueLabel* response_ = nullptr;
  QSpinBox* settle_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* export_csv_ = nullptr;
  QPushButton* save_image_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  ValueLabel* progress_ = nullptr;
  ValueLabel* line_ = nullptr;
  ValueLabel* cursor_ = nullptr;
  ValueLabel* corner_label_ = nullptr;
  BodePlot* plot_ = nullptr;

  std::optional<Sweep> sweep_;
  std::vector<bode::Point> points_;
  std::optional<bode::Corner> corner_;
  QTimer settle_timer_;
  QTimer capture_limit_;
};

}  // namespace velmax
