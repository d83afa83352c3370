// SPDX-License-Identifier: GPL-3.0-or-later
#include "analyzer/analyzer_module.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/atomic_file.h"
#include "core/setup_file.h"
#include "platform/accessible_names.h"
#include "platform/dialogs.h"
#include "widgets/combo_index.h"
#include "widgets/named.h"
#include "widgets/value_label.h"

namespace velmax {
namespace {

// Builds the page of the frequency sweep, with its settings, buttons, status lines and chart, and
// writes the measured points out as CSV or a picture. The constructor ties the settling timer to
// CapturePoint and the capture limit to Finish, and the buttons to the slots that start, stop and
// export. Both exports ask for a name, build the whole content in memory and hand it to
// WriteAtomically, then report failure in a dialog or success through Notice. SaveSetup and
// SetupSteps carry the settings between the widgets and a setup under shared keys.
QSpinBox* AddSpin(QFormLayout* form, QWidget* parent, const char* name, const QString& label,
                  int minimum, int maximum, int start) {
  auto* box = Named(new QSpinBox(parent), name, NameFromLabel(label));
  box->setRange(minimum, maximum);
  box->setValue(start);
  box->setAccelerated(true);
  auto* caption = new QLabel(label, parent);
  caption->setBuddy(box);
  form->addRow(caption, box);
  return box;
}

QComboBox* AddCombo(QFormLayout* form, QWidget* parent, const char* name, const QString& label,
                    const QStringList& items) {
  auto* box = Named(new QComboBox(parent), name, NameFromLabel(label));
  box->addItems(items);
  box->setCurrentIndex(0);
  auto* caption = new QLabel(label, parent);
  caption->setBuddy(box);
  form->addRow(caption, box);
  return box;
}

// A name typed without a suffix gets the one the dialog offered.
QString WithSuffix(const QString& name, const QString& suffix) {
  // Any suffix counts, not only the offered one: "sweep" becomes "sweep.csv", while "sweep.txt"
  // and "run.1" stay as typed.
  return QFileInfo(name).suffix().isEmpty() ? name + '.' + suffix : name;
}

// An empty result means success, and both exports test for that. The view is given its size
// explicitly because PNG and PDF data may contain zero bytes.
QString WriteAtomically(const QString& path, const QByteArray& bytes) {
  const std::string error = WriteFileAtomically(QFile::encodeName(path).toStdString(),
                                                std::string_view(bytes.constData(), bytes.size()));
  return QString::fromLocal8Bit(error.c_str());
}

// Used for messages only; the absolute form tells the user where a relative name ended up.
QString ShownPath(const QString& name) {
  return QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
}

// A missing value shows as "--", which the cursor readout relies on outside the measured span.
QString Decibels(const std::optional<double>& db) {
  return db ? QString::number(*db, 'f', 2) + QStringLiteral(" dB") : QStringLiteral("--");
}

QString Degrees(const std::optional<double>& deg) {
  return deg ? QString::number(*deg, 'f', 1) + QStringLiteral("°") : QStringLiteral("--");
}

}  // namespace

// The page is the QObject parent and deletes this module. The engine and dialogs are held by
// reference, so they must outlive it.
AnalyzerModule::AnalyzerModule(EngineCommands& engine, Dialogs& dialogs, AnalyzerHost host,
                               QWidget* page)
    : QObject(page), engine_(engine), dialogs_(dialogs), host_(std::move(host)) {
  // Single shot, since PlayPoint starts it anew for each point; a repeating timer would call
  // CapturePoint again while a capture is still under way.
  settle_timer_.setSingleShot(true);
  connect(&settle_timer_, &QTimer::timeout, this, &AnalyzerModule::CapturePoint);
  // CapturePoint restarts this limit for every capture, retakes included, and CaptureReady stops
  // it once it accepts one.
  capture_limit_.setSingleShot(true);
  // No capture in time: the link is gone as far as the sweep can tell.
  connect(&capture_limit_, &QTimer::timeout, this, [this] { Finish(End::kLinkLost); });
  BuildControls(page);
}

void AnalyzerModule::BuildControls(QWidget* page) {
  auto* settings = Named(new QGroupBox(T("扫描设置"), page), "GroupBoxBodeSweep");
  // Created without a parent; column->addLayout below takes it over.
  auto* form = new QFormLayout;
  form->setVerticalSpacing(3);
  // Start and stop share the same limits, so the boxes alone cannot keep start below stop;
  // StartSweep checks that before it sends anything.
  start_hz_ = AddSpin(form, settings, "SpinBodeStart", T("起始频率(Hz)："), bode::kLowestHz,
                      bode::kHighestHz, 100);
  stop_hz_ = AddSpin(form, settings, "SpinBodeStop", T("终止频率(Hz)："), bode::kLowestHz,
                     bode::kHighestHz, bode::kHighestHz);
  points_box_ = AddSpin(form, settings, "SpinBodePoints", T("点数："), bode::kFewestPoints,
                        bode::kMostPoints, 50);
  // The order of the items matters: StartSweep reads index 1 as linear, and setups store the
  // index, so reordering would change the meaning of saved setups.
  spacing_ = AddCombo(form, settings, "ComboBodeSpacing", T("频率间隔："), {T("对数"), T("线性")});
  vpp_ = AddSpin(form, settings, "SpinBodeVpp", T("幅度Vpp(mV)："), 1, 20000, 2000);
  offset_ = AddSpin(form, settings, "SpinBodeOffset", T("直流偏移(mV)："), -10000, 10000, 0);
  // Index 0 is CH1 and 1 is CH2, the same numbering as Sweep::reference.
  reference_ = AddCombo(form, settings, "ComboBodeReference", T("参考通道："),
                        {QStringLiteral("CH1"), QStringLiteral("CH2")});
  response_ =
      Named(new ValueLabel(T("响应通道"), QStringLiteral("CH2"), settings), "LabelBodeResponse");
  form->addRow(new QLabel(T("响应通道："), settings), response_);
  // Zero is allowed: the timer then fires once control is back in the event loop, so PlayPoint
  // still returns before CapturePoint runs.
  settle_ = AddSpin(form, settings, "SpinBodeSettle", T("每点稳定时间(ms)："), 0, 60000, 20);
  // The response is always the channel not chosen as reference. The connection is made after the
  // combo has its first index, so the label's initial CH2 covers the starting state.
  connect(reference_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    response_->SetValue(index == 1 ? QStringLiteral("CH1") : QStringLiteral("CH2"));
  });

  start_ = Named(new QPushButton(T("开始扫描"), settings), "ButtonBodeStart");
  stop_ = Named(new QPushButton(T("停止扫描"), settings), "ButtonBodeStop");
  // Enabled only while a sweep runs; StartSweep and Finish switch both buttons.
  stop_->setEnabled(false);
  export_csv_ = Named(new QPushButton(T("导出CSV"), settings), "ButtonBodeExportCsv");
  save_image_ = Named(new QPushButton(T("保存图片"), settings), "ButtonBodeSaveImage");
  connect(start_, &QPushButton::clicked, this, &AnalyzerModule::StartSweep);
  connect(stop_, &QPushButton::clicked, this, &AnalyzerModule::StopSweep);
  connect(export_csv_, &QPushButton::clicked, this, &AnalyzerModule::ExportCsv);
  connect(save_image_, &QPushButton::clicked, this, &AnalyzerModule::SaveImage);
  auto* run = new QHBoxLayout;
  run->addWidget(start_);
  run->addWidget(stop_);
  auto* files = new QHBoxLayout;
  files->addWidget(export_csv_);
  files->addWidget(save_image_);

  progress_bar_ = Named(new QProgressBar(settings), "ProgressBode", T("扫描进度"));
  // Not 0 to 0, which QProgressBar would show as a busy animation.
  progress_bar_->setRange(0, 1);
  progress_bar_->setValue(0);
  progress_ = Named(new ValueLabel(T("扫描进度"), T("未扫描"), settings), "LabelBodeProgress");
  line_ = Named(new ValueLabel(T("扫描状态"), QString(), settings), "LabelBodeLine");
  line_->setWordWrap(true);

  auto* column = new QVBoxLayout(settings);
  column->addLayout(form);
  column->addLayout(run);
  column->addWidget(progress_bar_);
  column->addWidget(progress_);
  column->addWidget(line_);
  column->addLayout(files);
  column->addStretch(1);
  // Measured after all the controls are in the layout, so that the size hint covers them. Fixing
  // the width keeps changing status texts from resizing the chart.
  settings->setFixedWidth(std::max(300, settings->sizeHint().width()));

  plot_ = Named(new BodePlot(page), "ChartBode", T("幅频与相频特性"));
  plot_->setMinimumSize(400, 300);
  cursor_ = Named(new ValueLabel(T("光标"), QStringLiteral("--"), page), "LabelBodeCursor");
  corner_label_ =
      Named(new ValueLabel(T("-3 dB点"), QStringLiteral("--"), page), "LabelBodeCorner");
  connect(plot_, &BodePlot::CursorMoved, this, [this](const BodePlot::Reading& r) {
    // The frequency fills %1 first, then the two-string arg replaces %2 and %3 in a single pass.
    cursor_->SetValue(T("%1 Hz  增益 %2  相位 %3")
                          .arg(r.frequency_hz, 0, 'f', 1)
                          .arg(Decibels(r.gain_db), Degrees(r.phase_deg)));
  });
  auto* readings = new QHBoxLayout;
  auto* cursor_caption = new QLabel(T("光标："), page);
  auto* corner_caption = new QLabel(T("-3 dB点："), page);
  readings->addWidget(cursor_caption);
  readings->addWidget(cursor_, 1);
  readings->addWidget(corner_caption);
  readings->addWidget(corner_label_, 1);

  auto* chart_column = new QVBoxLayout;
  chart_column->addLayout(readings);
  chart_column->addWidget(plot_, 1);
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(2, 2, 2, 2);
  row->addLayout(chart_column, 1);
  row->addWidget(settings);
}

// Looked up on each call, so it follows the page into whatever window holds it by then.
QWidget* AnalyzerModule::Owner() const { return start_->window(); }

void AnalyzerModule::ShowLine(const QString& text) { line_->SetValue(text); }

// Needs index to be below the number of frequencies, which holds because MeasureCapture finishes
// the sweep after the last one. The bar counts finished points and the text names the current one:
// at index 0 of 50 the bar stands at 0 while the text says point 1.
void AnalyzerModule::ShowProgress() {
  if (!sweep_) return;
  const int count = static_cast<int>(sweep_->frequencies.size());
  progress_bar_->setRange(0, count);
  progress_bar_->setValue(sweep_->index);
  const int hz = sweep_->frequencies[static_cast<std::size_t>(sweep_->index)];
  progress_->SetValue(ProgressText(sweep_->index + 1, count, hz));
}

void AnalyzerModule::ExportCsv() {
  // Points outlive the sweep until the next one starts, so a stopped or broken-off sweep can still
  // be exported.
  if (points_.empty()) {
    dialogs_.ShowMessage(Owner(), T("没有可导出的扫描结果，请先扫描"));
    return;
  }
  QString name = dialogs_.SaveFileName(Owner(), QStringLiteral("*.csv"));
  if (name.isEmpty()) return;
  name = WithSuffix(name, QStringLiteral("csv"));
  const std::string text = bode::CsvText(points_);
  // fromRawData does not copy, so text must stay alive until the write has returned.
  const QString error =
      WriteAtomically(name, QByteArray::fromRawData(text.data(), static_cast<int>(text.size())));
  if (!error.isEmpty()) {
    dialogs_.ShowMessage(Owner(), T("文件保存失败：%1").arg(error));
    return;
  }
  emit Notice(T("数据已导出到 %1").arg(ShownPath(name)));
}

void AnalyzerModule::SaveImage() {
  QString name = dialogs_.SaveFileName(Owner(), QStringLiteral("*.png;;*.pdf"));
  if (name.isEmpty()) return;
  name = WithSuffix(name, QStringLiteral("png"));
  // The suffix of the final name decides the format, not the filter picked in the dialog; "PDF"
  // counts as "pdf".
  const bool pdf =
      QFileInfo(name).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
  QByteArray bytes;
  if (pdf) {
    // QCustomPlot writes a PDF only to a named file: one in a private folder, read back, so
    // that the target itself is written atomically.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bode.pdf"));
    // Declared after folder, so it is closed before the folder deletes itself at the end of the
    // block.
    QFile file(path);
    // The order matters, as the file exists only once savePdf has written it. A failure at any
    // step leaves bytes empty.
    if (folder.isValid() &&
        plot_->savePdf(path, plot_->width(), plot_->height(), QCP::epAllowCosmetic,
                       QStringLiteral("Velmax")) &&
        file.open(QIODevice::ReadOnly)) {
      bytes = file.readAll();
    }
  } else {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may have left part of a picture in the buffer; clearing it makes the check
    // below see the failure.
    if (!plot_->toPixmap(plot_->width(), plot_->height()).save(&buffer, "PNG")) bytes.clear();
  }
  // Empty bytes never reach the write, so a failed rendering leaves an existing target file as it
  // was.
  const QString error = bytes.isEmpty() ? T("图片生成失败") : WriteAtomically(name, bytes);
  if (!error.isEmpty()) {
    dialogs_.ShowMessage(Owner(), T("图片保存失败：%1").arg(error));
    return;
  }
  emit Notice(T("图片已保存到 %1").arg(ShownPath(name)));
}

void AnalyzerModule::SaveSetup(SetupValues& setup) const {
  // These keys must match the ones in SetupSteps, or a saved setting would not come back.
  const std::pair<const char*, int> values[] = {
      {"bode_start_hz", start_hz_->value()},
      {"bode_stop_hz", stop_hz_->value()},
      {"bode_points", points_box_->value()},
      {"bode_spacing", ComboItemIndex(spacing_)},
      {"bode_vpp_mv", vpp_->value()},
      {"bode_offset_mv", offset_->value()},
      {"bode_reference", ComboItemIndex(reference_)},
      {"bode_settle_ms", settle_->value()},
  };
  for (const auto& [key, value] : values) setup.Set(key, value);
}

std::vector<SetupStep> AnalyzerModule::SetupSteps(const SetupValues& setup) {
  std::vector<SetupStep> steps;
  const std::pair<const char*, QSpinBox*> spins[] = {
      {"bode_start_hz", start_hz_}, {"bode_stop_hz", stop_hz_},  {"bode_points", points_box_},
      {"bode_vpp_mv", vpp_},        {"bode_offset_mv", offset_}, {"bode_settle_ms", settle_},
  };
  for (const auto& [key, box] : spins) {
    // A key absent from the setup adds no step, so its box keeps its value. The step holds copies
    // of the pointer and the value and so does not depend on setup later; the spin box clamps a
    // value outside its range.
    if (const auto v = setup.Get(key)) steps.push_back([box = box, v] { box->setValue(*v); });
  }
  for (const auto& [key, box] :
       {std::pair("bode_spacing", spacing_), std::pair("bode_reference", reference_)}) {
    // Changing the reference this way also updates the response label, through the connection made
    // in BuildControls.
    if (const auto v = setup.Get(key))
      steps.push_back([box = box, v] { box->setCurrentIndex(*v); });
  }
  return steps;
}

}  // namespace velmax
