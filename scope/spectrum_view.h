// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum view of the "示波器" tab: ChartSpectrum with the spectrum of each drawn channel
// (core/spectrum.h) from 0 to half the capture's own rate, its window function, unit and
// averaging, a peak marker per channel with its frequency and level, and two frequency
// cursors F1 and F2 that read each channel's level where they stand. Arithmetic only; nothing
// is sent to the instrument.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <vector>

#include "core/spectrum.h"

class QCPItemText;
class QCPItemTracer;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QWidget;

namespace velmax {

class ChartView;
struct DrawnCapture;

class SpectrumView : public QObject {
  Q_OBJECT

 public:
  explicit SpectrumView(QWidget* parent);

  QWidget* Panel() const { return panel_; }     // ScopeSpectrumPanel
  ChartView& Chart() const { return *chart_; }  // ChartSpectrum
  int Series(int channel) const { return series_[channel == 2]; }
  QComboBox* WindowBox() const { return window_box_; }    // ComboBoxSpectrumWindow
  QComboBox* UnitBox() const { return unit_box_; }        // ComboBoxSpectrumUnit
  QComboBox* AverageBox() const { return average_box_; }  // ComboBoxSpectrumAverage
  QLabel* PeakLabel(int channel) const { return peak_labels_[channel == 2]; }
  QDoubleSpinBox* CursorBox(int cursor) const { return cursor_boxes_[cursor == 2]; }
  QLabel* CursorLabel(int cursor) const { return cursor_labels_[cursor == 2]; }
  QPushButton* CursorButton(int cursor) const { return cursor_buttons_[cursor == 2]; }

  SpectrumSettings Settings() const;
  void ApplySettings(const SpectrumSettings& settings);

  // A capture was drawn: each drawn channel's spectrum, averaged with the last ones.
  // Computed only while the view is active (shown), so a hidden view costs nothing.
  void Show(const DrawnCapture& capture);
  void SetActive(bool active) { active_ = active; }
  bool Active() const { return active_; }
  // The spectrum last shown of a channel (empty when it was not drawn).
  const Spectrum& Shown(int channel) const { return channels_[channel == 2].Last(); }
  std::optional<SpectrumPeak> Peak(int channel) const;

  // Places cursor 1 or 2 at a frequency (also what a click on the chart does once the
  // cursor's button is pressed).
  void PlaceCursor(int cursor, double frequency_hz);
  double CursorFrequency(int cursor) const;

  void ChartPressed(Qt::MouseButton button, const QPoint& pixel);

 private:
  void SettingsChanged();
  void Redraw();
  void ShowSpanOfInterest();
  void ShowCursors();
  QString LevelText(double rms, int channel) const;

  QWidget* panel_ = nullptr;
  ChartView* chart_ = nullptr;
  QComboBox* window_box_ = nullptr;
  QComboBox* unit_box_ = nullptr;
  QComboBox* average_box_ = nullptr;
  std::array<int, 2> series_{-1, -1};
  std::array<int, 2> cursor_lines_{-1, -1};
  std::array<QLabel*, 2> peak_labels_{};
  std::array<QCPItemTracer*, 2> peak_markers_{};
  std::array<QCPItemText*, 2> peak_texts_{};
  std::array<QDoubleSpinBox*, 2> cursor_boxes_{};
  std::array<QLabel*, 2> cursor_labels_{};
  std::array<QPushButton*, 2> cursor_buttons_{};
  QLabel* cursor_delta_ = nullptr;

  std::array<ChannelSpectrum, 2> channels_;
  std::array<bool, 2> drawn_{};
  std::array<std::vector<double>, 2> levels_;  // the bins' levels in levels_unit_
  std::array<SpectrumUnit, 2> levels_unit_{SpectrumUnit::Dbv, SpectrumUnit::Dbv};
  std::array<const char*, 2> units_{"V", "V"};
  double half_rate_ = 0;
  bool span_chosen_ = false;  // the user zoomed or panned the frequency axis
  bool active_ = false;
};

}  // namespace velmax
