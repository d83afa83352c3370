// SPDX-License-Identifier: GPL-3.0-or-later
// The capture's export, measurements and views joined to the oscilloscope: the export buttons
// go below the display buttons, the views' bar above the charts; every drawn capture is kept
// for the export, handed to the views (math, spectrum, XY) and measured for the table, and the
// table follows the time cursors once both are placed. Built by the main
// window on the scope module; the table's panel is placed under the chart by the main window.
#pragma once

#include <QObject>
#include <optional>

#include "core/acquisition_block.h"
#include "core/probes.h"
#include "scope/capture_export.h"
#include "scope/measurement_table.h"
#include "scope/statistics_window.h"

class QWidget;

namespace velmax {

class CaptureRecording;
class Dialogs;
class OpenedRecording;
class ScopeModule;
class ScopeViews;
struct Capture;

class CaptureTools : public QObject {
  Q_OBJECT

 public:
  CaptureTools(Dialogs& dialogs, ScopeModule& scope, QWidget* parent);

  CaptureExport& Export() const { return *export_; }
  ScopeViews& Views() const { return *views_; }
  MeasurementTable& Measurements() const { return *table_; }
  StatisticsWindow& Statistics() const { return *statistics_; }
  CaptureRecording& Recording() const { return *recording_; }
  QWidget* TablePanel() const;

  // "打开波形" of the "文件" menu: a capture file of the export or the command line shown
  // as if it had just been drawn (its rate, depth, mode and ranges on the axes), measured and
  // ready for export; nothing is sent and no control changes. A file that is not one is
  // refused with a message naming its line. A recording (HDF5) opens at its first capture,
  // and the bar under the chart walks through the others, each shown the same way.
  void OpenCapture();
  void ShowOpened(const CaptureFile& file);
  OpenedRecording& Opened() const { return *opened_; }

  // T1 and T2 once both have been placed, else nothing: the table measures the whole capture.
  std::optional<MeasurementTable::CursorTimes> CursorWindow() const;

 private:
  void CaptureShown(const Capture& capture, std::uint32_t count, int rate_index, bool ch1,
                    bool ch2);
  void Remeasure();
  // Draws, keeps and measures an opened capture on the axes already placed for it.
  void ShowOpenedCapture(const CaptureFile& file);
  void OpenRecording(const QString& name, const QString& shown);
  void RefuseFile(const QString& shown, const QString& reason);
  void PlaceOpenedAxes(const CaptureCsvInfo& info);
  // Starts the statistics again when the acquisition differs from that of the last capture.
  void ResetStatisticsOnNewSettings();

  Dialogs& dialogs_;
  ScopeModule& scope_;
  CaptureExport* export_ = nullptr;
  MeasurementTable* table_ = nullptr;
  ScopeViews* views_ = nullptr;
  StatisticsWindow* statistics_ = nullptr;
  CaptureRecording* recording_ = nullptr;
  OpenedRecording* opened_ = nullptr;
  QString opened_name_;  // the recording's path, for the message when a row cannot be read
  // True while a capture the engine published is measured: only those count in the statistics,
  // not the measurements again after a cursor or the math trace moved.
  bool counting_capture_ = false;
  struct AcquisitionKey {
    scope::AcquisitionSettings settings;
    int current_range = 0;
    int ch1_coupling = 0;
    int ch2_coupling = 0;
    ProbeFactors probes;
  };
  std::optional<AcquisitionKey> statistics_settings_;
};

}  // namespace velmax
