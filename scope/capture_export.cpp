// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/capture_export.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>

#include "core/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "scope/chart_view.h"
#include "widgets/named.h"

namespace velmax {
namespace {

// A name typed without a suffix gets the one the dialog offered.
QString WithSuffix(const QString& name, const QString& suffix) {
  // Only a name with no suffix at all is changed: "scope" becomes "scope.csv", while "scope.txt"
  // stays as typed.
  return QFileInfo(name).suffix().isEmpty() ? name + '.' + suffix : name;
}

// The file's whole path as the user's system writes it.
QString ShownPath(const QString& name) {
  // For messages only: a relative name is resolved against the working directory, while the write
  // itself uses the name as chosen.
  return QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
}

// Returns an empty string on success and the reason otherwise, which is what both callers test.
// The view passed on does not copy, so `bytes` must stay alive for the whole call.
QString WriteAtomically(const QString& path, const QByteArray& bytes) {
  const std::string error = WriteFileAtomically(QFile::encodeName(path).toStdString(),
                                                std::string_view(bytes.constData(), bytes.size()));
  return QString::fromLocal8Bit(error.c_str());
}

}  // namespace

// `dialogs` and `chart` are held by reference and must outlive this object.
CaptureExport::CaptureExport(Dialogs& dialogs, ChartView& chart, int wave_ch1, int wave_ch2,
                             QWidget* parent)
    : QObject(parent), dialogs_(dialogs), chart_(chart), wave_ch1_(wave_ch1), wave_ch2_(wave_ch2) {
  export_data_ = Named(new QPushButton(T("导出数据"), parent), "ButtonExportData");
  save_image_ = Named(new QPushButton(T("保存图片"), parent), "ButtonSaveImage");
  connect(export_data_, &QPushButton::clicked, this, &CaptureExport::ExportData);
  connect(save_image_, &QPushButton::clicked, this, &CaptureExport::SaveImage);
}

QWidget* CaptureExport::Owner() const { return export_data_->window(); }

void CaptureExport::KeepCapture(const CaptureCsvInfo& info, const float* ch1, const float* ch2) {
  // The stamp goes on a copy, so the caller's `info` is unchanged.
  CaptureCsvInfo stamped = info;
  stamped.local_time =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
  Keep(stamped, ch1, ch2);
}

void CaptureExport::KeepOpened(const CaptureFile& file) {
  const CaptureCsvChannels channels = file.Channels();
  Keep(file.info, channels.ch1, channels.ch2);
}

// Both channels share `sample_count`, so each non-null pointer must reach at least that many
// floats. The samples are copied, and the caller's buffers may be reused afterwards.
void CaptureExport::Keep(const CaptureCsvInfo& stamped, const float* ch1, const float* ch2) {
  last_.info = stamped;
  const std::size_t count = stamped.sample_count;
  // assign() keeps the capacity, so captures of one depth reuse the same storage.
  last_.ch1_drawn = ch1 != nullptr;
  last_.ch2_drawn = ch2 != nullptr;
  if (ch1 != nullptr) {
    last_.ch1.assign(ch1, ch1 + count);
  } else {
    // Without this, samples of an earlier capture would remain under a channel that was not drawn
    // this time.
    last_.ch1.clear();
  }
  if (ch2 != nullptr) {
    last_.ch2.assign(ch2, ch2 + count);
  } else {
    last_.ch2.clear();
  }
}

void CaptureExport::ExportData() {
  // Tested before the dialog opens, so no file name is asked for when there is nothing to write.
  if (last_.Empty()) {
    dialogs_.ShowMessage(Owner(), T("没有可导出的波形，请先采集"));
    return;
  }
  QString name = dialogs_.SaveFileName(Owner(), QStringLiteral("*.csv"));
  if (name.isEmpty()) return;
  name = WithSuffix(name, QStringLiteral("csv"));
  const std::string text = CaptureCsvText(last_.info, last_.Channels());
  // fromRawData() borrows the characters of `text`, which therefore has to be a named local that
  // lives past the write.
  const QString error =
      WriteAtomically(name, QByteArray::fromRawData(text.data(), static_cast<int>(text.size())));
  if (!error.isEmpty()) {
    dialogs_.ShowMessage(Owner(), T("文件保存失败：%1").arg(error));
    return;
  }
  emit Notice(DataWrittenText(ShownPath(name)));
}

void CaptureExport::SaveImage() {
  QString name = dialogs_.SaveFileName(Owner(), QStringLiteral("*.png;;*.pdf"));
  if (name.isEmpty()) return;
  name = WithSuffix(name, QStringLiteral("png"));
  // The suffix decides the format, whatever filter was picked in the dialog: "chart.PDF" gives a
  // PDF, and a bare "chart" has already become "chart.png".
  const bool pdf =
      QFileInfo(name).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
  const QByteArray bytes = pdf ? ChartPdf() : ChartPng();
  // Empty bytes mean that drawing failed; the write is then skipped, so a file already at that
  // name is left alone.
  const QString error = bytes.isEmpty() ? T("图片生成失败") : WriteAtomically(name, bytes);
  if (!error.isEmpty()) {
    dialogs_.ShowMessage(Owner(), T("图片保存失败：%1").arg(error));
    return;
  }
  emit Notice(PictureWrittenText(ShownPath(name)));
}

QString CaptureExport::PictureCaption() const {
  if (last_.Empty()) return {};
  return QString::fromStdString(CaptureSettingsLine(last_.info));
}

// Follows what the chart shows now, not which channels the last capture held. CH1's unit comes
// from the kept capture, while CH2 is always labelled in volts.
std::vector<ChartView::LegendEntry> CaptureExport::Legend() const {
  std::vector<ChartView::LegendEntry> legend;
  const QString ch1_unit = QString::fromLatin1(last_.Unit(1));
  if (chart_.SeriesVisible(wave_ch1_)) legend.push_back({wave_ch1_, "CH1 (" + ch1_unit + ')'});
  if (chart_.SeriesVisible(wave_ch2_)) legend.push_back({wave_ch2_, QStringLiteral("CH2 (V)")});
  return legend;
}

CaptureExport::PictureGeometry CaptureExport::Geometry() const {
  const double ratio = chart_.devicePixelRatioF();
  const int width = std::max(chart_.width(), 1);
  const int height = std::max(chart_.height(), 1);
  // Both sides must reach the minimum. A chart of 1300 x 800 at ratio 1.5 gives 1950 x 1200 pixels
  // and keeps its own size; one of 2000 x 1000 at ratio 1 is too low and takes the fixed size
  // below.
  if (width * ratio >= kPictureWidth && height * ratio >= kPictureHeight) {
    return {width, height, ratio};
  }
  // The chart's proportions of 1280 x 720 enlarged: the text keeps its size to the plot.
  constexpr double kScale = 1.5;
  return {static_cast<int>(kPictureWidth / kScale), static_cast<int>(kPictureHeight / kScale),
          kScale};
}

QByteArray CaptureExport::ChartPng() const {
  const PictureGeometry geometry = Geometry();
  std::vector<ChartView::LegendEntry> legend = Legend();
  QStringList lines;
  // The hook may append to both lists, so its entries follow CH1 and CH2. The test is needed
  // because calling an empty std::function throws.
  if (legend_extras_) legend_extras_(legend, lines);
  const QPixmap picture = chart_.Picture(PictureCaption(), legend, geometry.width, geometry.height,
                                         lines, geometry.scale);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named because a buffer has no file suffix to infer it from. The empty result is
  // what SaveImage() reports as a failure.
  if (!picture.save(&buffer, "PNG")) return {};
  return bytes;
}

QByteArray CaptureExport::ChartPdf() const {
  // QCustomPlot writes a PDF only to a named file: one in a private folder, read back, so
  // that the target itself is written atomically like every other export.
  QTemporaryDir folder;
  // The folder and its contents are deleted when `folder` goes out of scope, on the early returns
  // too.
  if (!folder.isValid()) return {};
  const QString path = folder.filePath(QStringLiteral("chart.pdf"));
  const PictureGeometry geometry = Geometry();
  std::vector<ChartView::LegendEntry> legend = Legend();
  QStringList lines;
  if (legend_extras_) legend_extras_(legend, lines);
  // Only the logical size is passed here; the pixel scale is used for the PNG alone.
  if (!chart_.PicturePdf(path, PictureCaption(), legend, geometry.width, geometry.height, lines)) {
    return {};
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // The bytes are in memory before the locals are destroyed. `file` was declared after `folder`,
  // so it closes first and the folder can then be removed.
  return file.readAll();
}

}  // namespace velmax
