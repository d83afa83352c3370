// SPDX-License-Identifier: GPL-3.0-or-later
#include "lua/lua_module.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace velmax {

namespace {

QPlainTextEdit* NewScriptEditor(const QString& name, QWidget* parent) {
  auto* editor = new QPlainTextEdit(parent);
  editor->setObjectName(name);
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return editor;
}

}  // namespace

LuaModule::LuaModule(EngineCommands& engine, Dialogs& dialogs, QWidget* tab)
    : QObject(tab), engine_(engine), dialogs_(dialogs) {
  auto* splitter = new QSplitter(Qt::Horizontal, tab);
  splitter->setObjectName("SplitterLua");

  // Left column: program file and the two script editors, one above the other.
  auto* left = new QSplitter(Qt::Vertical, splitter);
  auto* upper = new QWidget(left);
  auto* upper_layout = new QVBoxLayout(upper);
  upper_layout->setContentsMargins(4, 4, 4, 4);
  upper_layout->addWidget(new QLabel("Lua文件路径：", upper));
  file_name_ = new QLineEdit(upper);
  file_name_->setObjectName("RichEditFileName");
  file_name_->setReadOnly(true);
  upper_layout->addWidget(file_name_);
  script1_ = NewScriptEditor("MemoLuaTemp1", upper);
  upper_layout->addWidget(script1_, 1);
  auto* lower = new QWidget(left);
  auto* lower_layout = new QVBoxLayout(lower);
  lower_layout->setContentsMargins(4, 4, 4, 4);
  script2_ = NewScriptEditor("MemoLuaTemp2", lower);
  lower_layout->addWidget(script2_, 1);

  // Middle column: the 16 slots.
  auto* middle = new QWidget(splitter);
  auto* grid = new QGridLayout(middle);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(3);
  grid->addWidget(new QLabel("注释", middle), 0, 1, Qt::AlignCenter);
  grid->addWidget(new QLabel("Lua程序", middle), 0, 2, Qt::AlignCenter);
  for (int i = 0; i < kSlots; ++i) {
    const QString n = QString::number(i + 1);
    grid->addWidget(new QLabel(QString("%1").arg(i + 1, 2, 10, QChar('0')), middle), i + 1, 0);
    notes_[i] = new QLineEdit(middle);
    notes_[i]->setObjectName("EditLuaNote" + n);
    commands_[i] = new QLineEdit(middle);
    commands_[i]->setObjectName("EditLua" + n);
    grid->addWidget(notes_[i], i + 1, 1);
    grid->addWidget(commands_[i], i + 1, 2);
  }
  auto* remark = new QLabel("目前Lua只能在以太网连接下运行", middle);
  remark->setStyleSheet("color: gray;");
  grid->addWidget(remark, kSlots + 1, 0, 1, 3);
  grid->setRowStretch(kSlots + 2, 1);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(2, 3);

  // Right column: the console.
  auto* right = new QWidget(splitter);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(4, 4, 4, 4);
  word_wrap_ = new QCheckBox("打印文本自动换行", right);
  word_wrap_->setObjectName("CheckBoxLuaWordWrap");
  word_wrap_->setChecked(true);
  right_layout->addWidget(word_wrap_);
  console_ = new QPlainTextEdit(right);
  console_->setObjectName("MemoLuaOut");
  console_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  console_->setTabChangesFocus(false);
  right_layout->addWidget(console_, 1);

  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 3);
  splitter->setStretchFactor(2, 4);
  auto* layout = new QHBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  CheckBoxLuaWordWrapClick();
  // toggled, not clicked: the tick set at start-up from the settings runs the handler too.
  connect(word_wrap_, &QCheckBox::toggled, this, &LuaModule::CheckBoxLuaWordWrapClick);
}

void LuaModule::AddLine(const QString& line) { console_->appendPlainText(line); }

void LuaModule::CheckBoxLuaWordWrapClick() {
  console_->setLineWrapMode(word_wrap_->isChecked() ? QPlainTextEdit::WidgetWidth
                                                    : QPlainTextEdit::NoWrap);
}

}  // namespace velmax
