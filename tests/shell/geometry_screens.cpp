// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on the screen CTest gives this executable (a small one, a large one at a scale
// factor of 2, 1280 x 720 and 1920 x 1080 at 150 %; see CMakeLists.txt): the main window
// opens on the screen, every panel keeps its rows apart on every tab (the page scrolls instead
// of squeezing), no scroll bar scrolls inside another, the chart has at least half the scope
// tab at 1280 x 720 logical with every control of the tab in view, the size and place of the
// last close come back only where they fit, and the calibration window opens on the screen
// and, at 1280 x 720 logical, shows every caption and value whole without scrolling sideways;
// in English no caption is left in Chinese.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <cstdlib>

#include "calibration/calibration_window.h"
#include "core/recording_file.h"
#include "link_fixture.h"
#include "platform/translation.h"
#include "platform/window_geometry.h"
#include "scope/cursor_panel.h"
#include "scope/scope_module.h"

namespace velmax {
namespace {

bool IsControlOrLabel(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// Pairs of visible labels and controls that share a parent and overlap, under `root`.
QStringList Overlaps(QWidget* root) {
  QStringList found;
  QList<QWidget*> parents = root->findChildren<QWidget*>();
  parents << root;
  for (QWidget* parent : parents) {
    if (!parent->isVisible()) continue;
    QList<QWidget*> kids;
    for (QObject* child : parent->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w != nullptr && !w->isWindow() && w->isVisible() && IsControlOrLabel(w)) kids << w;
    }
    for (int i = 0; i < kids.size(); ++i) {
      for (int j = i + 1; j < kids.size(); ++j) {
        if (kids[i]->geometry().intersects(kids[j]->geometry())) {
          auto name = [](QWidget* w) {
            const QString text = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : "";
            return w->objectName() + '"' + text + '"';
          };
          found << name(kids[i]) + " x " + name(kids[j]);
        }
      }
    }
  }
  return found;
}

class ScreenGeometry : public testing::LinkedWindows {
 protected:
  QRect Available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
  void ShowAndSettle() {
    form1_->show();
    testing::PumpUntil([this] {
      return form1_->windowHandle() != nullptr && form1_->windowHandle()->isExposed();
    });
    QCoreApplication::processEvents();
  }
};

TEST_F(ScreenGeometry, OpensOnTheScreenAndNoPanelSqueezesItsRows) {
  CreateWindows(30010);
  ShowAndSettle();
  const QRect available = Available();
  const QRect frame = form1_->frameGeometry();
  EXPECT_TRUE(available.contains(frame))
      << "window " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
      << " on " << available.width() << "x" << available.height();
  const QSize wanted = MainWindowSizeFor(available);
  EXPECT_LE(form1_->width(), wanted.width());
  EXPECT_LE(form1_->height(), wanted.height());
  // Centred where the screen is smaller than the wanted size in a direction.
  EXPECT_LE(std::abs(frame.center().x() - available.center().x()), 2);
  EXPECT_LE(std::abs(frame.center().y() - available.center().y()), 2);

  QTabWidget* tabs = form1_->PageControl();
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    auto* scroll = qobject_cast<QScrollArea*>(tabs->widget(i));
    ASSERT_NE(scroll, nullptr) << "tab " << i << " does not scroll";
    QWidget* page = scroll->widget();
    QCoreApplication::processEvents();
    EXPECT_GE(page->width(), page->minimumSizeHint().width()) << tabs->tabText(i).toStdString();
    EXPECT_GE(page->height(), page->minimumSizeHint().height()) << tabs->tabText(i).toStdString();
    const QStringList overlaps = Overlaps(page);
    EXPECT_TRUE(overlaps.isEmpty())
        << tabs->tabText(i).toStdString() << ": " << overlaps.join("; ").toStdString();
  }

  form1_->Button20Click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(available.contains(calib_->frameGeometry()));
  EXPECT_TRUE(Overlaps(calib_).isEmpty()) << Overlaps(calib_).join("; ").toStdString();
}

TEST_F(ScreenGeometry, TheLastCloseComesBackOnlyWhereItFits) {
  CreateWindows(30010);
  ShowAndSettle();
  const QRect available = Available();
  const QRect kept(available.left() + 10, available.top() + 20, available.width() / 2,
                   available.height() / 2);
  SetFrameGeometry(form1_, kept);
  QCoreApplication::processEvents();
  const QRect closed_at = form1_->frameGeometry();
  form1_->close();
  program_.reset();
  EXPECT_TRUE(ReadFile("app.ini").contains("[Window]"));

  CreateWindows(30010);
  ShowAndSettle();
  EXPECT_EQ(form1_->frameGeometry(), closed_at);
  form1_->close();
  program_.reset();

  // A place on a screen that is gone: the first size, centred, instead.
  QByteArray ini = ReadFile("app.ini");
  ini.replace(QByteArray("Left=") + QByteArray::number(closed_at.left()), "Left=5000");
  WriteFile("app.ini", ini);
  CreateWindows(30010);
  ShowAndSettle();
  const QRect frame = form1_->frameGeometry();
  EXPECT_TRUE(available.contains(frame));
  EXPECT_LE(std::abs(frame.center().x() - available.center().x()), 2);
}

// The part of `w` the window shows: its rectangle clipped by every scroll area's viewport
// above it, in the window's coordinates.
QRect ShownPart(QWidget* w, QWidget* window) {
  QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
  for (QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(p)) {
      QWidget* view = scroll->viewport();
      shown &= QRect(view->mapTo(window, QPoint(0, 0)), view->size());
    }
  }
  return shown & window->rect();
}

// Scroll areas under `root` that show a vertical scroll bar inside another that shows one.
QStringList NestedVerticalScrolling(QWidget* root) {
  QStringList nested;
  for (QScrollArea* inner : root->findChildren<QScrollArea*>()) {
    if (!inner->isVisible() || !inner->verticalScrollBar()->isVisible()) continue;
    for (QWidget* p = inner->parentWidget(); p != nullptr; p = p->parentWidget()) {
      auto* outer = qobject_cast<QScrollArea*>(p);
      if (outer != nullptr && outer->verticalScrollBar()->isVisible()) {
        nested << inner->objectName() + " in " + outer->objectName();
      }
    }
  }
  return nested;
}

TEST_F(ScreenGeometry, TheChartHasTheRoomAndTheScopeTabShowsEveryControl) {
  CreateWindows(30010);
  ShowAndSettle();
  Window().ShowScopePage();
  QWidget* page = Window().ScopePage();
  auto* side = Window().SideTabs();
  ChartView& chart = form1_->Scope().Chart1();
  QWidget* cursor_bar = form1_->Scope().Cursors().Panel();
  QComboBox* views = Scope().ViewBox();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(side, nullptr);
  // 1280 x 720 logical: a screen of that size, or 1920 x 1080 at 150 %.
  const bool hd = Available().width() >= 1280 && Available().height() >= 720;
  QCoreApplication::processEvents();

  // The status bar's notice has room for a sentence, wholly in the window.
  QLabel* notice = Window().Notice();
  notice->setText(T("图片已保存到 ") + "/home/user/scope-20260101-120000.png");
  QCoreApplication::processEvents();
  if (hd) {
    EXPECT_GE(notice->width(), 300);
    EXPECT_EQ(ShownPart(notice, form1_).size(), notice->size());
  }

  // Every view, every side page: nothing cut, nothing scrolled sideways.
  for (int v = 0; v < views->count(); ++v) {
    views->setCurrentIndex(v);
    for (int s = 0; s < side->count(); ++s) {
      side->setCurrentIndex(s);
      // A view shown or hidden relays out the splitter, then the page, then its scroll area.
      for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
      const std::string where =
          views->itemText(v).toStdString() + ", " + side->tabText(s).toStdString();
      // Below 1280 x 720 only the time view fits without the page scrolling as well; the
      // views beside or under it are checked where the window has that room.
      if (!hd && v != 0) continue;
      EXPECT_TRUE(NestedVerticalScrolling(form1_).isEmpty())
          << where << ": " << NestedVerticalScrolling(form1_).join(", ").toStdString();
      // The cursor bar and the chart are never scrolled away.
      EXPECT_EQ(ShownPart(cursor_bar, form1_).size(), cursor_bar->size()) << where;
      if (!hd) continue;
      EXPECT_EQ(ShownPart(side, form1_).size(), side->size()) << where;
      if (v == 0) {
        EXPECT_GE(chart.width() * 2, page->width()) << where << ": chart " << chart.width();
        EXPECT_GE(chart.height() * 2, page->height()) << where << ": chart " << chart.height();
      }
      QStringList cut;
      for (QWidget* w : page->findChildren<QWidget*>()) {
        const bool control =
            IsControlOrLabel(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QTabBar*>(w);
        if (!control || !w->isVisible() || w->objectName().startsWith("qt_")) continue;
        // Parts of a table or list (its corner button) are shown as it scrolls them.
        bool part = false;
        for (QWidget* p = w->parentWidget(); p != page && p != nullptr; p = p->parentWidget()) {
          part = part || qobject_cast<QAbstractItemView*>(p) != nullptr;
        }
        if (part) continue;
        if (ShownPart(w, form1_).size() != w->size()) {
          cut << (w->objectName().isEmpty() ? QString(w->metaObject()->className())
                                            : w->objectName());
        }
      }
      EXPECT_TRUE(cut.isEmpty()) << where << ": cut off: " << cut.join(", ").toStdString();
    }
  }
  views->setCurrentIndex(0);
  QCoreApplication::processEvents();

  // The chart grows with the window.
  if (!hd) return;
  const QRect available = Available();
  SetFrameGeometry(form1_, QRect(available.topLeft(), available.size() * 0.8));
  QCoreApplication::processEvents();
  const QSize smaller = chart.size();
  SetFrameGeometry(form1_, available);
  QCoreApplication::processEvents();
  EXPECT_GT(chart.width(), smaller.width());
  EXPECT_GT(chart.height(), smaller.height());
}

// What of the text of a label, button or box under `root` does not fit its width: the
// controls that cut their caption or value.
QStringList CutTexts(QWidget* root) {
  QStringList cut;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->objectName().startsWith("qt_")) continue;
    QString text;
    int room = w->width();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->wordWrap()) continue;
      text = label->text();
      room -=
          2 * label->margin() + label->contentsMargins().left() + label->contentsMargins().right();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      text = button->text();
      room -= 8;  // the bevel either side
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      text = edit->text();
      room -= edit->textMargins().left() + edit->textMargins().right() + 8;  // frame and padding
    } else {
      continue;
    }
    text.remove('&');
    if (w->fontMetrics().horizontalAdvance(text) > room) {
      cut << w->objectName() + " \"" + text + "\" " + QString::number(w->width());
    }
  }
  return cut;
}

// At 1280 x 720 logical the calibration window is on the screen, scrolls nothing sideways and
// shows every caption and value whole, on each of its tabs.
TEST_F(ScreenGeometry, TheCalibrationWindowFitsAndCutsNoText) {
  if (Available().width() < 1280 || Available().height() < 720) {
    GTEST_SKIP() << "a screen smaller than 1280 x 720";
  }
  CreateWindows(30010);
  ShowAndSettle();
  form1_->Button20Click();
  testing::PumpUntil(
      [this] { return calib_->windowHandle() != nullptr && calib_->windowHandle()->isExposed(); });
  QCoreApplication::processEvents();
  EXPECT_TRUE(Available().contains(calib_->frameGeometry()))
      << calib_->frameGeometry().width() << "x" << calib_->frameGeometry().height();
  QTabWidget* tabs = Calib().Tabs();
  for (int t = 0; t < tabs->count(); ++t) {
    tabs->setCurrentIndex(t);
    QCoreApplication::processEvents();
    const std::string where = tabs->tabText(t).toStdString();
    for (QAbstractScrollArea* area : calib_->findChildren<QAbstractScrollArea*>()) {
      if (qobject_cast<QPlainTextEdit*>(area) != nullptr) continue;  // the log's long lines
      EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << where << ": scrolls sideways";
    }
    QStringList hidden;
    for (QWidget* w : tabs->currentWidget()->findChildren<QWidget*>()) {
      if (IsControlOrLabel(w) && w->isVisible() && ShownPart(w, calib_).size() != w->size()) {
        hidden << w->objectName();
      }
    }
    EXPECT_TRUE(hidden.isEmpty()) << where
                                  << ": scrolled away: " << hidden.join(", ").toStdString();
    const QStringList cut = CutTexts(tabs->currentWidget());
    EXPECT_TRUE(cut.isEmpty()) << where << ": cut: " << cut.join("; ").toStdString();
  }
}

// A recording opened: its capture box at the end of the views' bar is whole, the chart keeps
// half the tab; the recording's limits window is on the screen and cuts no caption or value.
TEST_F(ScreenGeometry, TheOpenedRecordingAndTheLimitsWindowFit) {
  if (Available().width() < 1280 || Available().height() < 720) {
    GTEST_SKIP() << "a screen smaller than 1280 x 720";
  }
  CreateWindows(30010);
  ShowAndSettle();
  Window().ShowScopePage();
  RecordingSettings settings;
  settings.sample_rate_hz = 1e6;
  settings.rate_index = 12;
  settings.depth = 1024;
  std::string error;
  auto writer = RecordingWriter::Create(QFile::encodeName(FilePath("run.h5")).toStdString(),
                                        settings, 0, &error);
  ASSERT_TRUE(writer) << error;
  const std::vector<float> samples(settings.depth, 1.0f);
  // More captures than a long day of recording gives: the box's widest text.
  for (int k = 0; k < 20000; ++k) writer->Append(k, k, samples.data(), samples.data());
  ASSERT_TRUE(writer->Close());
  dialogs_.next_file_name = FilePath("run.h5");
  Window().OpenCaptureAction()->trigger();
  ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
  QSpinBox* walk = Scope().RecordedCaptureBox();
  ASSERT_TRUE(walk->isVisible());
  EXPECT_EQ(ShownPart(walk, form1_).size(), walk->size());
  EXPECT_TRUE(NestedVerticalScrolling(form1_).isEmpty())
      << NestedVerticalScrolling(form1_).join(", ").toStdString();
  const QWidget* page = Window().ScopePage();
  EXPECT_GE(form1_->Scope().Chart1().width() * 2, page->width());

  Scope().RecordLimitsButton()->click();
  QWidget* limits = Scope().RecordLimitsWindow();
  testing::PumpUntil([limits] {
    return limits->windowHandle() != nullptr && limits->windowHandle()->isExposed();
  });
  QCoreApplication::processEvents();
  EXPECT_TRUE(Available().contains(limits->frameGeometry()));
  Scope().RecordCapturesBox()->setValue(99999999);
  const QStringList cut = CutTexts(limits);
  EXPECT_TRUE(cut.isEmpty()) << cut.join("; ").toStdString();
  for (QSpinBox* box : limits->findChildren<QSpinBox*>()) {
    EXPECT_GE(box->width(), box->sizeHint().width()) << box->objectName().toStdString();
  }
}

// In English no caption of the windows is left in Chinese: the labels (the live readings'
// among them), buttons, group titles and tab captions of every page and of the calibration
// window.
TEST_F(ScreenGeometry, InEnglishNoCaptionIsLeftInChinese) {
  if (CurrentLanguage() != Language::kEnglish) GTEST_SKIP() << "the Chinese window";
  CreateWindows(30010);
  ShowAndSettle();
  const auto chinese = [](const QString& text) {
    for (const QChar c : text) {
      if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    }
    return false;
  };
  QStringList left;
  for (QWidget* root : {static_cast<QWidget*>(form1_), static_cast<QWidget*>(calib_)}) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
      QStringList texts;
      if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
      if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
      if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
      }
      for (const QString& text : texts) {
        if (chinese(text)) left << w->objectName() + " \"" + text + "\"";
      }
    }
  }
  EXPECT_TRUE(left.isEmpty()) << left.join("; ").toStdString();
}

}  // namespace
}  // namespace velmax

// The screen comes from QT_QPA_PLATFORM and QT_SCALE_FACTOR as CTest sets them, so the
// application is made here, before the fixtures would make one of their own.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  velmax::VelmaxApplication app(argc, argv);
  app.setApplicationName("Norvane");
  // VELMAX_TEST_LANGUAGE=en: the same rules for the English window.
  const velmax::ProgramLanguage language(
      velmax::ParseLanguage(qEnvironmentVariable("VELMAX_TEST_LANGUAGE").toStdString())
          .value_or(velmax::Language::kChinese));
  return RUN_ALL_TESTS();
}
