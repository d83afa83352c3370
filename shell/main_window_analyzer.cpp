// SPDX-License-Identifier: GPL-3.0-or-later
// The "网络分析" tab of the main window: the network analyzer on the scope's and the outputs'
// instrument.
#include <QPushButton>

#include "analyzer/analyzer_module.h"
#include "core/acquisition_block.h"
#include "core/register_map.h"
#include "link/engine_commands.h"
#include "outputs/outputs_module.h"
#include "platform/dialogs.h"
#include "scope/scope_module.h"
#include "shell/engine_bridge.h"
#include "shell/main_window.h"
#include "shell/setup_files.h"
#include "widgets/status_notice.h"

namespace velmax {

// The sweep borrows the engine's capture inputs and the instrument's acquisition and generator
// from the scope and the outputs, and gives them back as they were.
void TForm1::BuildAnalyzerTab(QWidget* tab) {
  AnalyzerHost host;
  host.acquisition_running = [this] { return scope_->AutoReadWave(); };
  host.stop_acquisition = [this] { scope_->Acquisition().ButtonStopDSOClick(); };
  host.capture_inputs = [this](std::uint32_t samples, int rate_index, bool read) {
    Inputs().SetSampleCount(samples);
    Inputs().SetSampleRateIndex(rate_index);
    Inputs().SetAutoReadWave(read);
  };
  auto restore_inputs = [this] {
    Inputs().SetSampleCount(scope_->SampleCount());
    Inputs().SetSampleRateIndex(scope_->SampleRateIndex());
    Inputs().SetAutoReadWave(scope_->AutoReadWave());
  };
  host.restore_inputs = restore_inputs;
  host.restore_acquisition = [this, restore_inputs](bool was_running) {
    restore_inputs();
    AcquisitionPanel& acquisition = scope_->Acquisition();
    // The acquisition block couples both channels to DC: an AC coupling is pressed again.
    const bool ac[2] = {acquisition.Coupling(1) == 0, acquisition.Coupling(2) == 0};
    try {
      if (was_running) {
        acquisition.ButtonStartDSOClick();
      } else {
        const scope::AcquisitionBlock block = scope::BuildAcquisitionBlock(acquisition.Settings());
        link_.Commands().Immediate10H(reg::kAcquisitionBlock, reg::kAcquisitionBlockCount,
                                      block.data());
        link_.Commands().Immediate06H(reg::kAcquisitionRun, 0);
      }
    } catch (const LinkAddressError& error) {
      dialogs_.ShowException(this, QString::fromUtf8(error.what()));
      return;
    }
    if (ac[0]) acquisition.Button22Click();
    if (ac[1]) acquisition.Button29Click();
  };
  host.generator_on = [this] { return outputs_->GeneratorOn(); };
  host.restart_generator = [this] { outputs_->ButtonSqrStartClick(); };
  host.sweeping = [this](bool on) {
    scope_->RangePanel()->setEnabled(!on);
    scope_->ModePanel()->setEnabled(!on);
    outputs_->Panel()->setEnabled(!on);
  };
  analyzer_ = new AnalyzerModule(link_.Commands(), dialogs_, std::move(host), tab);
  setup_files_->AddAnalyzer(analyzer_);
  connect(analyzer_, &AnalyzerModule::Notice, this,
          [this](const QString& text) { notice_->Show(text); });
  // The scope's own connection only starts its draw timer, so a capture the sweep waits for
  // is taken here before the scope looks.
  connect(&link_, &TFormTcp::CaptureReady, analyzer_, &AnalyzerModule::CaptureReady);
  connect(&link_, &TFormTcp::ExchangeEnded, analyzer_, &AnalyzerModule::ExchangeEnded);
}

}  // namespace velmax
