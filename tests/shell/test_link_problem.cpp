// SPDX-License-Identifier: GPL-3.0-or-later
// The real windows over the real link: an unusable instrument address stops the sends, says
// so once in Memo1 and names the box on the status bar; mended, the write goes out and the
// status bar clears.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QStatusBar>

#include "link_fixture.h"

namespace velmax {
namespace {

class ShellLinkProblem : public testing::LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
  }
  int Lines(const QString& text) const {
    return form1_->System().Log()->toPlainText().split('\n').count(text);
  }

  testing::UdpPeer peer_;
};

TEST_F(ShellLinkProblem, AnUnusableAddressIsNamedOnTheStatusBarAndLoggedOnce) {
  CreateWindows(peer_.Port());
  ASSERT_TRUE(NextDatagram(peer_));  // the start-up's range write (left unanswered)

  form1_->System().InstrumentAddress()->setText("999.1.1.1");
  auto* d3 = Dio().OutputBox(3);
  ASSERT_NE(d3, nullptr);
  d3->click();
  const QString problem = "Norvane IP地址无效：“999.1.1.1”";
  ASSERT_TRUE(testing::PumpUntil([&] { return form1_->statusBar()->currentMessage() == problem; }));
  EXPECT_EQ(Lines("执行UserCmd异常"), 1);

  form1_->System().InstrumentAddress()->setText("127.0.0.1");
  const auto write = NextDatagram(peer_);
  ASSERT_TRUE(write);
  EXPECT_EQ(write->bytes, testing::Hex("01 06 01 43 00 01 B8 22"));
  ASSERT_TRUE(testing::PumpUntil([&] { return form1_->statusBar()->currentMessage().isEmpty(); }));
  EXPECT_EQ(Lines("执行UserCmd异常"), 1);
}

}  // namespace
}  // namespace velmax
