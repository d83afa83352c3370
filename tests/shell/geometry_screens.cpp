// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on the screen CTest gives this executable (a small one, and a large one at a
// scale factor of 2; see CMakeLists.txt): the main window opens on the screen, every panel
// keeps its rows apart on every tab (the page scrolls instead of squeezing), the size and
// place of the last close come back only where they fit, and the calibration window opens
// on the screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QWindow>
#include <cstdlib>

#include "calibration/calibration_window.h"
#include "link_fixture.h"
#include "platform/window_geometry.h"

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
  EXPECT_LE(form1_->width(), kMainWindowSize.width());
  EXPECT_LE(form1_->height(), kMainWindowSize.height());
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

}  // namespace
}  // namespace velmax

// The screen comes from QT_QPA_PLATFORM and QT_SCALE_FACTOR as CTest sets them, so the
// application is made here, before the fixtures would make one of their own.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  velmax::VelmaxApplication app(argc, argv);
  app.setApplicationName("Norvane");
  return RUN_ALL_TESTS();
}
