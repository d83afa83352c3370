// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/capture_tools.h"

#include <QGroupBox>
#include <QPushButton>

#include "core/capture.h"
#include "scope/scope_module.h"

namespace velmax {

CaptureTools::CaptureTools(Dialogs& dialogs, ScopeModule& scope, QWidget* parent)
    : QObject(parent), scope_(scope) {
  export_ = new CaptureExport(dialogs, scope.Chart1(), scope.WaveCH1(), scope.WaveCH2(),
                              scope.Display().Panel());
  scope.Display().AddDisplayButton(export_->ExportDataButton());
  scope.Display().AddDisplayButton(export_->SaveImageButton());
  table_ = new MeasurementTable(parent);

  connect(&scope, &ScopeModule::CaptureShown, this, &CaptureTools::CaptureShown);
  connect(&scope.Cursors(), &CursorPanel::CursorsFixed, this, &CaptureTools::Remeasure);
}

QWidget* CaptureTools::TablePanel() const { return table_->Panel(); }

std::optional<MeasurementTable::CursorTimes> CaptureTools::CursorWindow() const {
  const CursorPanel& cursors = scope_.Cursors();
  if (!cursors.Placed(CursorPanel::kT1) || !cursors.Placed(CursorPanel::kT2)) return std::nullopt;
  return MeasurementTable::CursorTimes{cursors.State().T1, cursors.State().T2};
}

void CaptureTools::CaptureShown(const Capture& capture, std::uint32_t count, int rate_index,
                                bool ch1, bool ch2) {
  const AcquisitionPanel& acquisition = scope_.Acquisition();
  const scope::AcquisitionSettings settings = acquisition.Settings();
  CaptureCsvInfo info;
  info.sample_rate_index = rate_index;
  info.sample_count = count;
  info.ch1_range_index = settings.ch1_range;
  info.ch2_range_index = settings.ch2_range;
  info.measuring_mode = settings.measuring_mode;
  info.current_range_index = acquisition.CurrentRangeIndex();
  export_->KeepCapture(info, ch1 ? capture.ch1.data() : nullptr,
                       ch2 ? capture.ch2.data() : nullptr);
  Remeasure();
}

void CaptureTools::Remeasure() {
  if (export_->Last().Empty()) return;
  table_->Show(export_->Last(), CursorWindow());
}

}  // namespace velmax
