// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/calibration_window.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmax {

TFormCalib::TFormCalib(EngineCommands& engine, Dialogs& dialogs, QWidget* main_window)
    : QWidget(main_window, Qt::Tool), engine_(engine), dialogs_(dialogs) {
  setObjectName("FormCalib");
  setWindowTitle("模拟量校准");
  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName("Memo1");
  memo1_->setReadOnly(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo1_);
  resize(900, 640);
  hide();
}

void TFormCalib::ShowCalib() {
  if (!placed_ && parentWidget() != nullptr) {
    const QRect main = parentWidget()->window()->frameGeometry();
    move(main.center() - QPoint(width() / 2, height() / 2));
    placed_ = true;
  }
  show();
  raise();
  activateWindow();
}

void TFormCalib::AddLine(const QString& line) { memo1_->appendPlainText(line); }

}  // namespace velmax
