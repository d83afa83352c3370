// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/setup_files.h"

#include <QFile>
#include <QFileInfo>

#include "analyzer/analyzer_module.h"
#include "core/atomic_file.h"
#include "core/file_check.h"
#include "outputs/outputs_module.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "scope/scope_module.h"

namespace velmax {
namespace {

// A setup file is a few hundred bytes; anything much larger is not one.
constexpr qint64 kMaxSetupFileBytes = 64 * 1024;

}  // namespace

// Moves setups between files and the modules that own the settings. Saving collects the values
// from each module and writes them as text; opening parses a file and, if that succeeds, turns the
// values into one list of steps for the runner. Read and Write return their error as text, empty
// on success, and leave showing it to the caller.
SetupFiles::SetupFiles(EngineCommands& engine, Dialogs& dialogs, ScopeModule& scope,
                       OutputsModule& outputs, std::function<bool()> link_sends, QWidget* owner)
    : QObject(owner), dialogs_(dialogs), scope_(scope), outputs_(outputs), owner_(owner) {
  runner_ = new SetupRunner(
      engine, [this] { return scope_.ModeChangePending(); }, std::move(link_sends), this);
}

SetupValues SetupFiles::Current() const {
  SetupValues setup;
  scope_.SaveSetup(setup);
  outputs_.SaveSetup(setup);
  // The analyzer is null until AddAnalyzer is called, and its settings are then left out.
  if (analyzer_ != nullptr) analyzer_->SaveSetup(setup);
  return setup;
}

void SetupFiles::Apply(const SetupValues& setup) {
  // The outputs first: the acquisition's last steps restart capturing with its new choices.
  std::vector<SetupStep> steps = outputs_.SetupSteps(setup);
  if (analyzer_ != nullptr) {
    // Appended in the order given, after the outputs' steps and before the scope's, which must
    // stay last.
    for (SetupStep& step : analyzer_->SetupSteps(setup)) steps.push_back(std::move(step));
  }
  for (SetupStep& step : scope_.SetupSteps(setup)) steps.push_back(std::move(step));
  runner_->Run(std::move(steps));
}

QString SetupFiles::Read(const QString& path, SetupValues& setup) const {
  const QString shown = QFileInfo(path).fileName();
  if (const std::string reason = UnreadableFileReason(QFile::encodeName(path).toStdString());
      !reason.empty()) {
    return T("无法打开设置文件 %1：%2").arg(shown, QString::fromStdString(reason));
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return T("无法打开设置文件 %1：%2").arg(shown, file.errorString());
  }
  // One byte more than the limit is enough to tell: a file of 65536 bytes passes, while 65537 is
  // refused without reading the rest.
  const QByteArray bytes = file.read(kMaxSetupFileBytes + 1);
  if (bytes.size() > kMaxSetupFileBytes) {
    return T("无法打开设置文件 %1：the file is too large for a setup file").arg(shown);
  }
  // The view borrows from bytes, which must outlive the parse.
  const std::string wrong = ParseSetup(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), setup);
  if (wrong.empty()) return {};
  return T("无法打开设置文件 %1：%2").arg(shown, QString::fromStdString(wrong));
}

QString SetupFiles::Write(const QString& path) const {
  const std::string failed =
      WriteFileAtomically(QFile::encodeName(path).toStdString(), SetupText(Current()));
  if (failed.empty()) return {};
  return T("设置文件保存失败：%1").arg(QString::fromLocal8Bit(failed.c_str()));
}

void SetupFiles::OpenSetup() {
  const QString name = dialogs_.OpenFileName(owner_, QStringLiteral("*.vsetup"));
  if (name.isEmpty()) return;
  SetupValues setup;
  const QString wrong = Read(name, setup);
  // Returning before Apply leaves the controls untouched, whatever the parser had already put into
  // setup.
  if (!wrong.isEmpty()) {
    dialogs_.ShowWarning(owner_, wrong);
    return;
  }
  Apply(setup);
}

void SetupFiles::SaveSetup() {
  QString name = dialogs_.SaveFileName(owner_, QStringLiteral("*.vsetup"));
  if (name.isEmpty()) return;
  // "bench" becomes "bench.vsetup", while "bench.txt" keeps the suffix the user typed.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".vsetup");
  const QString failed = Write(name);
  if (!failed.isEmpty()) dialogs_.ShowMessage(owner_, failed);
}

}  // namespace velmax
