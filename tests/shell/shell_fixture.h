// SPDX-License-Identifier: GPL-3.0-or-later
// What the shell's widget tests share: one application object on the offscreen platform,
// a Dialogs recorder handed to the windows (nothing modal ever opens), a link that is never
// started, a temporary settings folder and event pumping with generous deadlines.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "link/serial_device.h"
#include "platform/dialogs.h"
#include "platform/velmax_application.h"
#include "shell/engine_bridge.h"
#include "shell/program.h"
#include "support/pump_events.h"

namespace velmax::testing {

inline void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "shell_tests";
  static char* argv[] = {name, nullptr};
  static VelmaxApplication* app = new VelmaxApplication(argc, argv);
  app->setApplicationName("Norvane");
}

class RecordingDialogs : public Dialogs {
 public:
  void ShowMessage(QWidget*, const QString& text) override { messages << text; }
  // A warning is a message too, and is kept apart as well.
  void ShowWarning(QWidget* owner, const QString& text) override {
    ShowMessage(owner, text);
    warnings << text;
  }
  void ShowException(QWidget*, const QString& text) override { exceptions << text; }
  bool AskYesNo(QWidget*, const QString& text) override {
    questions << text;
    return next_answer_yes;
  }
  QString OpenFileName(QWidget*, const QString& filter) override {
    file_filters << filter;
    return next_file_name;
  }
  QString SaveFileName(QWidget*, const QString& filter) override {
    save_filters << filter;
    return next_save_name;
  }
  void SerialSettings(QWidget*, SerialDevice& device) override {
    ++serial_dialogs;
    if (!next_port_path.empty()) device.SetPortName(next_port_path);
  }
  void OpenUrl(const QString& url) override { urls << url; }

  QStringList messages;
  QStringList warnings;
  QStringList exceptions;
  QStringList questions;
  bool next_answer_yes = false;  // what the next question is answered
  QStringList file_filters;
  QStringList urls;
  QString next_file_name;
  QStringList save_filters;
  QString next_save_name;  // what the next save dialog returns; empty: cancelled
  std::string next_port_path;
  int serial_dialogs = 0;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(folder_.isValid());
    app_ = static_cast<VelmaxApplication*>(QCoreApplication::instance());
    app_->SetDialogs(&dialogs_);
  }
  void TearDown() override {
    app_->SetDialogs(nullptr);
    link_.reset();
  }

  // A link whose engine thread never runs: windows built on it post into its engine, and
  // nothing is ever sent.
  TFormTcp& Link() {
    if (!link_) {
      FormTcpOptions options;
      options.link.broadcast_address = "127.255.255.255";
      link_ = std::make_unique<TFormTcp>(options);
    }
    return *link_;
  }

  QString Folder() const { return folder_.path(); }
  // The program's options in a test: its settings in the test's folder, broadcasts to loopback.
  ProgramOptions TestProgramOptions() const {
    ProgramOptions options;
    options.form1.folders.preferred = Folder();
    options.form1.folders.fallback = Folder();
    options.form_tcp.link.broadcast_address = "127.255.255.255";
    return options;
  }
  QString FilePath(const QString& name) const { return folder_.path() + '/' + name; }
  void WriteFile(const QString& name, const QByteArray& bytes) const {
    QFile file(FilePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray ReadFile(const QString& name) const {
    QFile file(FilePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  RecordingDialogs dialogs_;

 private:
  QTemporaryDir folder_;
  VelmaxApplication* app_ = nullptr;
  std::unique_ptr<TFormTcp> link_;
};

}  // namespace velmax::testing
