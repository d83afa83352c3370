// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep of AnalyzerModule, one event after the other on the UI thread: the generator
// block, the settling timer, the acquisition block of the point's capture, the capture the
// engine publishes, its measurement (retaken at a wider range where a channel clipped), the
// next point. The engine thread does all the link's waiting.
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

#include "analyzer/analyzer_module.h"
#include "core/acquisition_block.h"
#include "core/capture.h"
#include "core/generator_block.h"
#include "core/output_words.h"
#include "core/register_map.h"
#include "core/scope_tables.h"
#include "link/engine_commands.h"
#include "platform/dialogs.h"
#include "widgets/combo_index.h"
#include "widgets/value_label.h"

namespace velmax {
namespace {

constexpr int kSineType = 1;  // "1-正弦波"
constexpr int kDuty = 50;
// A channel retaken at each wider range in turn at most; a narrower range is tried once.
constexpr int kMostTries = scope::kRangeCount + 1;

}  // namespace

void AnalyzerModule::StartSweep() {
  if (sweep_) return;
  Sweep sweep;
  const int start_hz = start_hz_->value();
  const int stop_hz = stop_hz_->value();
  if (start_hz >= stop_hz) {
    dialogs_.ShowMessage(
        Owner(),
        T("起始频率 %1 Hz 须低于终止频率 %2 Hz：未发送任何命令").arg(start_hz).arg(stop_hz));
    return;
  }
  sweep.vpp_mv = vpp_->value();
  sweep.offset_mv = offset_->value();
  try {
    sweep.frequencies = bode::SweepFrequencies(
        start_hz, stop_hz, points_box_->value(),
        ComboItemIndex(spacing_) == 1 ? bode::Spacing::kLinear : bode::Spacing::kLog);
    GeneratorFromValues(kSineType, sweep.vpp_mv, sweep.offset_mv, start_hz, kDuty, 1);
  } catch (const bode::SweepError& bad) {
    dialogs_.ShowMessage(Owner(), QString::fromUtf8(bad.what()));
    return;
  } catch (const OutputRangeError& bad) {
    dialogs_.ShowMessage(Owner(), QString::fromUtf8(bad.what()));
    return;
  }
  sweep.settle_ms = settle_->value();
  sweep.reference = ComboItemIndex(reference_) == 1 ? 1 : 0;
  // The stimulus's peak sets the reference range; the response starts there too (a passive
  // circuit gives no more) and then follows what the last point measured.
  const double stimulus_peak = sweep.vpp_mv / 2000.0 + std::abs(sweep.offset_mv) / 1000.0;
  sweep.ranges[0] = sweep.ranges[1] = bode::RangeForPeak(stimulus_peak);
  sweep.acquisition_was_running = host_.acquisition_running();
  sweep.generator_was_on = host_.generator_on();

  points_.clear();
  corner_.reset();
  plot_->ShowPoints(points_);
  plot_->ShowCorner(corner_);
  corner_label_->SetValue(QStringLiteral("--"));
  ShowLine(QString());
  if (sweep.acquisition_was_running) {
    // Both channels are the sweep's while it runs, as the command line's sweep takes them.
    host_.stop_acquisition();
    ShowLine(AcquisitionStoppedText());
  }
  sweep_ = std::move(sweep);
  host_.sweeping(true);
  start_->setEnabled(false);
  stop_->setEnabled(true);
  PlayPoint();
}

void AnalyzerModule::StopSweep() {
  if (sweep_) Finish(End::kStopped);
}

bool AnalyzerModule::SendGenerator(int hz, bool run) {
  const GeneratorBlock words = GeneratorBlockWords(
      GeneratorFromValues(kSineType, sweep_->vpp_mv, sweep_->offset_mv, hz, kDuty, run ? 1 : 0));
  try {
    engine_.Immediate10H(reg::kGeneratorBlock, reg::kGeneratorBlockCount, words.data());
  } catch (const LinkAddressError& error) {
    dialogs_.ShowException(Owner(), QString::fromUtf8(error.what()));
    return false;
  }
  return true;
}

void AnalyzerModule::PlayPoint() {
  const int hz = sweep_->frequencies[static_cast<std::size_t>(sweep_->index)];
  ShowProgress();
  sweep_->tries = 0;
  sweep_->narrowed = false;
  if (!SendGenerator(hz, true)) {
    Finish(End::kLinkLost);
    return;
  }
  settle_timer_.start(sweep_->settle_ms);
}

void AnalyzerModule::CapturePoint() {
  const int hz = sweep_->frequencies[static_cast<std::size_t>(sweep_->index)];
  sweep_->plan = bode::PlanCapture(hz);
  scope::AcquisitionSettings s;
  s.rate_index = sweep_->plan.rate_index;
  s.depth_index = sweep_->plan.depth_index;
  s.ch1_range = sweep_->ranges[0];
  s.ch2_range = sweep_->ranges[1];
  s.trigger_channel = sweep_->reference;
  s.trigger_edge = 1;
  const scope::AcquisitionBlock block = scope::BuildAcquisitionBlock(s);
  sweep_->published_before = engine_.CapturesPublished();
  host_.capture_inputs(sweep_->plan.samples, sweep_->plan.rate_index, false);
  try {
    engine_.Immediate10H(reg::kAcquisitionBlock, reg::kAcquisitionBlockCount, block.data());
  } catch (const LinkAddressError& error) {
    dialogs_.ShowException(Owner(), QString::fromUtf8(error.what()));
    Finish(End::kLinkLost);
    return;
  }
  // One read-out after the block, as a single trigger takes it.
  engine_.LimitCaptures(1);
  sweep_->capturing = true;
  host_.capture_inputs(sweep_->plan.samples, sweep_->plan.rate_index, true);
  capture_limit_.start(kCaptureLimitMs +
                       static_cast<int>(sweep_->plan.DurationSeconds() * 1000 * 2));
}

void AnalyzerModule::CaptureReady() {
  if (!sweep_ || !sweep_->capturing || !engine_.WaveReady()) return;
  const Capture& capture = engine_.TakeCapture();
  // A capture from before this point's block, or of another depth, is not this point's.
  if (capture.sequence <= sweep_->published_before || capture.sample_count < sweep_->plan.used ||
      capture.ch1.size() < sweep_->plan.used || capture.ch2.size() < sweep_->plan.used) {
    return;
  }
  capture_limit_.stop();
  sweep_->capturing = false;
  host_.capture_inputs(sweep_->plan.samples, sweep_->plan.rate_index, false);
  try {
    engine_.Immediate06H(reg::kAcquisitionRun, 0);
  } catch (const LinkAddressError&) {
    // The next send says so; the capture is measured all the same.
  }
  MeasureCapture(capture.ch1.data(), capture.ch2.data());
}

void AnalyzerModule::MeasureCapture(const float* ch1, const float* ch2) {
  Sweep& sweep = *sweep_;
  const int hz = sweep.frequencies[static_cast<std::size_t>(sweep.index)];
  const float* channels[2] = {ch1, ch2};
  bode::Tone tones[2];
  bool clipped = false;
  for (int ch = 0; ch < 2; ++ch) {
    tones[ch] =
        bode::FitTone(channels[ch], sweep.plan.used, scope::SampleRate(sweep.plan.rate_index), hz);
    if (bode::Clipped(channels[ch], sweep.plan.used, sweep.ranges[ch]) && sweep.ranges[ch] > 0) {
      --sweep.ranges[ch];  // the next wider range
      clipped = true;
    }
  }
  ++sweep.tries;
  if (sweep.tries < kMostTries) {
    if (clipped) {
      CapturePoint();
      return;
    }
    // A tone far down in its range is measured again, once, on the range that fits it.
    bool better = false;
    for (int ch = 0; ch < 2; ++ch) {
      const int fits = bode::RangeForPeak(tones[ch].peak);
      if (fits > sweep.ranges[ch] + 1 && !sweep.narrowed) {
        sweep.ranges[ch] = fits;
        better = true;
      }
    }
    if (better) {
      sweep.narrowed = true;
      CapturePoint();
      return;
    }
  }
  const int reference = sweep.reference, response = 1 - reference;
  bode::Point point = bode::Compare(hz, tones[reference], sweep.ranges[reference], tones[response],
                                    sweep.ranges[response]);
  point.rate_index = sweep.plan.rate_index;
  point.depth_index = sweep.plan.depth_index;
  // The next point starts from the ranges that fit these tones; a clip there is retaken.
  for (int ch = 0; ch < 2; ++ch) sweep.ranges[ch] = bode::RangeForPeak(tones[ch].peak);
  points_.push_back(point);
  corner_ = bode::FindCorner(points_);
  plot_->ShowPoints(points_);
  plot_->ShowCorner(corner_);
  if (corner_) {
    corner_label_->SetValue(T("%1 Hz，相位 %2°")
                                .arg(corner_->frequency_hz, 0, 'f', 1)
                                .arg(corner_->phase_deg, 0, 'f', 1));
  }
  ++sweep.index;
  progress_bar_->setValue(sweep.index);
  if (sweep.index >= static_cast<int>(sweep.frequencies.size())) {
    Finish(End::kDone);
    return;
  }
  PlayPoint();
}

void AnalyzerModule::ExchangeEnded(int exchange) {
  if (!sweep_) return;
  const auto last = static_cast<EngineCommands::Exchange>(exchange);
  if (last == EngineCommands::Exchange::kUnanswered) Finish(End::kLinkLost);
  if (last == EngineCommands::Exchange::kRefused) Finish(End::kRefused);
}

void AnalyzerModule::Finish(End end) {
  if (!sweep_) return;
  settle_timer_.stop();
  capture_limit_.stop();
  const Sweep sweep = *sweep_;
  sweep_.reset();
  // The read-outs are no longer counted one a point: auto refresh reads on as it did.
  engine_.LimitCaptures(kNoCaptureLimit);
  const int count = static_cast<int>(points_.size());
  const int hz = sweep.frequencies[static_cast<std::size_t>(
      std::min<int>(sweep.index, static_cast<int>(sweep.frequencies.size()) - 1))];
  if (end == End::kLinkLost || end == End::kRefused) {
    // Nothing more goes out to an instrument that does not answer or said no.
    host_.restore_inputs();
    ShowLine(end == End::kRefused ? RefusedText(hz, count) : LinkLostText(count));
  } else {
    try {
      if (sweep.capturing) engine_.Immediate06H(reg::kAcquisitionRun, 0);
      // The generator goes back to what it did before: the outputs' own sine, or off.
      if (sweep.generator_was_on) {
        host_.restart_generator();
      } else {
        const GeneratorBlock words = GeneratorBlockWords(
            GeneratorFromValues(kSineType, sweep.vpp_mv, sweep.offset_mv, hz, kDuty, 0));
        engine_.Immediate10H(reg::kGeneratorBlock, reg::kGeneratorBlockCount, words.data());
      }
    } catch (const LinkAddressError& error) {
      dialogs_.ShowException(Owner(), QString::fromUtf8(error.what()));
    }
    host_.restore_acquisition(sweep.acquisition_was_running);
    ShowLine(end == End::kDone ? DoneText(count) : StoppedText(count));
  }
  progress_->SetValue(MeasuredText(count, static_cast<int>(sweep.frequencies.size())));
  host_.sweeping(false);
  start_->setEnabled(true);
  stop_->setEnabled(false);
  emit SweepEnded();
}

}  // namespace velmax
