// SPDX-License-Identifier: GPL-3.0-or-later
// The windows over the real link under a flood of answers from the instrument's address:
// copies of an exception answer to the write in flight, each of which the link logs. What waits
// for the UI thread never passes the bound while the window is busy, and once the flood is
// shown Memo1 says once how many lines were dropped.
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QThread>
#include <algorithm>

#include "link_fixture.h"

namespace velmax {
namespace {

using testing::Hex;
using testing::WithCrc;

class LinkFlood : public testing::LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
  }
  QStringList Memo1() const { return form1_->System().Log()->toPlainText().split('\n'); }
  // Sends `copies` exception answers to `request` in bursts paced by the engine: each copy it
  // reads becomes two effects (the log line and the calibration window's line). The UI thread
  // only sends and watches meanwhile.
  std::size_t Flood(const testing::Datagram& request, int copies) {
    const std::vector<std::uint8_t> refusal = WithCrc(Hex("01 86 02"));
    std::size_t most_waiting = 0;
    const std::uint64_t start = Effects();
    for (int sent = 0; sent < copies;) {
      for (int i = 0; i < 50 && sent < copies; ++i, ++sent) peer_.Reply(request, refusal);
      QElapsedTimer waited;
      waited.start();
      while (Effects() < start + 2u * static_cast<std::uint64_t>(sent)) {
        if (waited.elapsed() > 20000) {
          ADD_FAILURE() << "the engine read " << (Effects() - start) / 2 << " of " << sent;
          return most_waiting;
        }
        most_waiting = std::max(most_waiting, form_tcp_->WaitingEffects());
        QThread::msleep(1);
      }
    }
    return std::max(most_waiting, form_tcp_->WaitingEffects());
  }
  std::uint64_t Effects() const {
    return form_tcp_->WaitingEffects() + form_tcp_->DroppedEffects();
  }

  testing::UdpPeer peer_;
};

TEST_F(LinkFlood, WaitingStaysBoundedAndTheDropIsSaidOnce) {
  CreateWindows(peer_.Port());
  // The start-up's range write stays in flight: the instrument refuses it over and over.
  const std::optional<testing::Datagram> write = NextDatagram(peer_);
  ASSERT_TRUE(write.has_value());
  ASSERT_EQ(write->bytes[1], 0x06);
  ASSERT_TRUE(testing::PumpUntil([&] { return form_tcp_->WaitingEffects() == 0; }));

  const int copies = static_cast<int>(TFormTcp::kMaxWaitingEffects);  // twice the bound
  EXPECT_LE(Flood(*write, copies), TFormTcp::kMaxWaitingEffects);
  // Once the flood is shown, Memo1 ends with the count of what was dropped, said once. The
  // flood's wait counts every effect, so the last copy may still be on its way when it ends:
  // the count is read once it is said, when nothing drops any more.
  ASSERT_TRUE(testing::PumpUntil(
      [&] {
        return Memo1().last() == TFormTcp::EffectsDroppedLine(form_tcp_->DroppedEffects());
      },
      60000))
      << Memo1().last().toStdString();
  // Every copy beyond the bound is dropped. A change of the link's last exchange (the first
  // refusal, and any timeout the flood meets on a slow machine) is a notice that never drops
  // and takes its place among them, so a few more lines may go.
  const std::uint64_t dropped = form_tcp_->DroppedEffects();
  EXPECT_GE(dropped, 2u * copies - TFormTcp::kMaxWaitingEffects);
  EXPECT_LE(dropped, 2u * copies - TFormTcp::kMaxWaitingEffects + 8);
  const QString said = TFormTcp::EffectsDroppedLine(dropped);
  EXPECT_EQ(Memo1().count(said), 1);
  EXPECT_EQ(form_tcp_->WaitingEffects(), 0u);

  // A few more refusals are logged, and nothing more is said.
  const int before = Memo1().count("执行异常 0x86");
  Flood(*write, 5);
  ASSERT_TRUE(testing::PumpUntil([&] { return Memo1().count("执行异常 0x86") == before + 5; }));
  EXPECT_EQ(Memo1().count(said), 1);
  EXPECT_EQ(form_tcp_->DroppedEffects(), dropped);
}

}  // namespace
}  // namespace velmax
