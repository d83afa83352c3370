// SPDX-License-Identifier: GPL-3.0-or-later
// The reference traces of Chart1: "保存为参考" keeps the drawn capture, "载入参考" a capture
// file written by "导出数据" or velmax-cli, as a dimmed trace that stays while captures run.
// Two at most (REF1, REF2, chosen in the slot box); each has a caption with its capture's
// time and settings; "清除参考" removes the chosen one. Nothing is sent to the instrument.
#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "scope/drawn_capture.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace velmax {

class ChartView;
class Dialogs;

class ReferenceTraces : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSlots = 2;

  // Builds the controls under `parent` and two dimmed series per slot on `chart1`;
  // `last` is the drawn capture that "保存为参考" keeps.
  ReferenceTraces(Dialogs& dialogs, ChartView& chart1, const DrawnCapture& last, QWidget* parent);

  QWidget* Panel() const { return panel_; }                         // ScopeReferencePanel
  QComboBox* SlotBox() const { return slot_box_; }                  // ComboBoxReferenceSlot
  QPushButton* SaveButton() const { return save_; }                 // ButtonSaveReference
  QPushButton* LoadButton() const { return load_; }                 // ButtonLoadReference
  QPushButton* ClearButton() const { return clear_; }               // ButtonClearReference
  QLabel* CaptionLabel(int slot) const { return captions_[slot]; }  // LabelReference1, 2
  int Series(int slot, int channel) const { return series_[slot][channel == 2]; }

  bool Used(int slot) const { return !references_[slot].Empty(); }
  const DrawnCapture& Reference(int slot) const { return references_[slot]; }
  QString Caption(int slot) const;
  QString ShortCaption(int slot) const;  // what the label shows

  void SaveReference();
  void LoadReference();
  void ClearReference();

  // Keeps a capture in a slot (0 or 1) and draws it; the slot box moves on to a free slot.
  void Keep(int slot, const DrawnCapture& capture);
  // Reads a capture file into a slot; an empty string on success, else why it was refused.
  QString LoadFile(int slot, const QString& path);
  void Clear(int slot);

 private:
  void Draw(int slot);
  QWidget* Owner() const;

  Dialogs& dialogs_;
  ChartView& chart1_;
  const DrawnCapture& last_;
  QWidget* panel_ = nullptr;
  QComboBox* slot_box_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* load_ = nullptr;
  QPushButton* clear_ = nullptr;
  std::array<QLabel*, kSlots> captions_{};
  std::array<std::array<int, 2>, kSlots> series_{};
  std::array<DrawnCapture, kSlots> references_{};
};

}  // namespace velmax
