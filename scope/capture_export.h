// SPDX-License-Identifier: GPL-3.0-or-later
// Export of the oscilloscope tab's capture, beside the display buttons: "导出数据" writes the
// last drawn capture as a capture file (core/capture_csv.h), "保存图片" the chart as it is
// shown, PNG or PDF, with the capture's settings above the plot and a legend of the traces.
// Both write atomically: a failed write says why and leaves no file, a written one says where
// it went (Notice). Nothing is sent to the instrument.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/capture_file.h"
#include "platform/translation.h"
#include "scope/chart_view.h"
#include "scope/drawn_capture.h"

class QPushButton;
class QWidget;

namespace velmax {

class Dialogs;

class CaptureExport : public QObject {
  Q_OBJECT

 public:
  // Builds both buttons under `parent`; `chart` is what "保存图片" saves, its series `wave_ch1`
  // and `wave_ch2` the traces its legend names.
  CaptureExport(Dialogs& dialogs, ChartView& chart, int wave_ch1, int wave_ch2, QWidget* parent);

  QPushButton* ExportDataButton() const { return export_data_; }  // ButtonExportData
  QPushButton* SaveImageButton() const { return save_image_; }    // ButtonSaveImage

  // A capture has been drawn: keeps a copy of the drawn channels (a null channel was not
  // drawn), `count` samples each, stamped with the local time now.
  void KeepCapture(const CaptureCsvInfo& info, const float* ch1, const float* ch2);
  // A capture reopened from its file keeps the file's time stamp, so that exporting it
  // again writes the file it came from.
  void KeepOpened(const CaptureFile& file);
  const DrawnCapture& Last() const { return last_; }

  void ExportData();
  void SaveImage();

  // A picture is at least this many pixels, or the chart's size on screen times the screen's
  // pixel ratio where that is larger.
  static constexpr int kPictureWidth = 1920;
  static constexpr int kPictureHeight = 1080;
  // The picture's logical size and the scale of its pixels.
  struct PictureGeometry {
    int width;
    int height;
    double scale;
  };
  PictureGeometry Geometry() const;
  // What the legend shows beyond CH1 and CH2: further traces (the math trace) and lines of
  // readings (the cursors).
  using LegendExtras =
      std::function<void(std::vector<ChartView::LegendEntry>& series, QStringList& lines)>;
  void SetLegendExtras(LegendExtras extras) { legend_extras_ = std::move(extras); }

  // The bytes of the chart as a PNG or PDF picture (Geometry), with the caption and legend.
  QByteArray ChartPng() const;
  QByteArray ChartPdf() const;
  // The picture's caption line: the settings of the last capture, empty before the first.
  QString PictureCaption() const;

  static QString DataWrittenText(const QString& path) { return T("数据已导出到 %1").arg(path); }
  static QString PictureWrittenText(const QString& path) { return T("图片已保存到 %1").arg(path); }

 signals:
  // A line for the status bar: where a file went.
  void Notice(const QString& text);

 private:
  QWidget* Owner() const;
  std::vector<ChartView::LegendEntry> Legend() const;
  void Keep(const CaptureCsvInfo& stamped, const float* ch1, const float* ch2);

  Dialogs& dialogs_;
  ChartView& chart_;
  int wave_ch1_;
  int wave_ch2_;
  QPushButton* export_data_ = nullptr;
  QPushButton* save_image_ = nullptr;
  DrawnCapture last_;
  LegendExtras legend_extras_;
};

}  // namespace velmax
