// SPDX-License-Identifier: GPL-3.0-or-later
// The device search and the network settings through the real window, on loopback only: two
// virtual instruments on 127.0.0.2 and 127.0.0.3 found by a broadcast to 127.255.255.255, and
// the settings datagram of the example captured by a socket on the loopback broadcast address.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "maintenance/maintenance_module.h"
#include "maintenance/network_search.h"
#include "platform/convert.h"
#include "scope/scope_module.h"
#include "support/sim_process.h"
#include "tests/shell/link_fixture.h"
#include "widgets/status_notice.h"

namespace velmax::testing {
namespace {

class SearchWindow : public LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    // The network link, its unicast address and broadcast address on loopback from the start.
    WriteFile("app.ini",
              "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\nBroadcastAddr=127.255.255.255\n");
  }
  void Create(std::uint16_t port) {
    CreateWindows(port);
    Search().SetTimeSource([] { return QTime(9, 5, 7); });
  }

  NetworkSearch& Search() const { return form1_->Maintenance().Search(); }
  QListWidget* List() const { return Search().List(); }
  QString Result() const { return MaintenanceTab().ResultLabel()->text(); }
  QStringList Memo1Lines() const {
    return form1_->System().Log()->toPlainText().split('\n', Qt::SkipEmptyParts);
  }
};

TEST_F(SearchWindow, TwoInstrumentsOnLoopbackAnswerTheBroadcast) {
  SimProcess first({"--udp", "127.0.0.2:0", "--print-port", "0", "--mac", "02-4E-56-00-00-0A",
                    "--sw-version", "0123"});
  ASSERT_TRUE(first.Running());
  const std::string port = std::to_string(first.Port());
  SimProcess second({"--udp", "127.0.0.3:" + port, "--print-port", "0", "--mac",
                     "02-4E-56-00-00-0B", "--hw-version", "0200", "--sw-version", "0124"});
  ASSERT_TRUE(second.Running());
  Create(first.Port());

  QComboBox* box = Search().BroadcastBox();
  EXPECT_EQ(box->currentText(), "127.255.255.255");
  EXPECT_EQ(box->itemText(0), "255.255.255.255");
  EXPECT_GE(box->findText("127.255.255.255"), 0);
  EXPECT_EQ(form_tcp_->Session().BroadcastAddress(), "127.255.255.255");

  MaintenanceTab().Search();
  ASSERT_TRUE(PumpUntil([&] { return List()->count() == 2; }));
  EXPECT_EQ(Result(), "已扫描到: 2");
  const QString line_a =
      "09:05:07, MAC = 02-4E-56-00-00-0A,IP = 127.0.0.2,HardVer = 0100,SoftVer = 0123";
  const QString line_b =
      "09:05:07, MAC = 02-4E-56-00-00-0B,IP = 127.0.0.3,HardVer = 0200,SoftVer = 0124";
  const QStringList lines = {List()->item(0)->text(), List()->item(1)->text()};
  EXPECT_TRUE(lines.contains(line_a) && lines.contains(line_b)) << lines.join('\n').toStdString();
  // Memo1: the start line, then each reply's line and the result line after it.
  ASSERT_TRUE(PumpUntil([&] { return Memo1Lines().contains("已扫描到: 2"); }));
  const QStringList memo = Memo1Lines();
  const int start = memo.indexOf("开始自动搜索Norvane...");
  ASSERT_GE(start, 0);
  EXPECT_EQ(memo.mid(start + 1, 4),
            (QStringList{lines[0], "已扫描到: 1", lines[1], "已扫描到: 2"}));

  // The details show the first instrument found, and it is the link's target.
  const bool a_first = lines[0] == line_a;
  const QString first_ip = a_first ? "127.0.0.2" : "127.0.0.3";
  const QString second_ip = a_first ? "127.0.0.3" : "127.0.0.2";
  EXPECT_EQ(List()->currentRow(), 0);
  EXPECT_EQ(MaintenanceTab().LocalIpEdit()->text(), first_ip);
  EXPECT_EQ(MaintenanceTab().MacEdit()->text(),
            a_first ? "02-4E-56-00-00-0A" : "02-4E-56-00-00-0B");
  EXPECT_EQ(MaintenanceTab().CpuIdEdit()->text(),
            a_first ? "4E56 534D 0000 024E 5600 000A" : "4E56 534D 0000 024E 5600 000B");
  EXPECT_EQ(MaintenanceTab().NetMaskEdit()->text(), "255.0.0.0");
  EXPECT_EQ(MaintenanceTab().GatewayEdit()->text(), "0.0.0.0");
  EXPECT_EQ(MaintenanceTab().PortEdit()->text(), QString::fromStdString(port));
  EXPECT_EQ(MaintenanceTab().SysIpEdit()->text(), "0.0.0.0");
  EXPECT_EQ(MaintenanceTab().SysPortEdit()->text(), "0");
  EXPECT_FALSE(MaintenanceTab().MacEdit()->isEnabled());
  EXPECT_TRUE(MaintenanceTab().LocalIpEdit()->isEnabled());
  EXPECT_EQ(form1_->System().InstrumentAddress()->text(), first_ip);

  List()->setCurrentRow(1);
  EXPECT_EQ(MaintenanceTab().LocalIpEdit()->text(), second_ip);
  EXPECT_EQ(form1_->System().InstrumentAddress()->text(), second_ip);

  // New settings for the selected instrument, by its MAC: only it takes them.
  MaintenanceTab().NetMaskEdit()->setText("255.255.255.0");
  MaintenanceTab().GatewayEdit()->setText("127.0.0.254");
  MaintenanceTab().SysIpEdit()->setText("127.0.0.100");
  MaintenanceTab().SysPortEdit()->setText("30000");
  MaintenanceTab().WriteIp();
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('\n').toStdString();
  EXPECT_EQ(Result(), "---");
  MaintenanceTab().Search();
  ASSERT_TRUE(PumpUntil([&] { return List()->count() == 2; }));
  for (int row = 0; row < 2; ++row) {
    List()->setCurrentRow(row);
    const bool changed = MaintenanceTab().LocalIpEdit()->text() == second_ip;
    EXPECT_EQ(MaintenanceTab().NetMaskEdit()->text(), changed ? "255.255.255.0" : "255.0.0.0");
    EXPECT_EQ(MaintenanceTab().GatewayEdit()->text(), changed ? "127.0.0.254" : "0.0.0.0");
    EXPECT_EQ(MaintenanceTab().SysPortEdit()->text(), changed ? "30000" : "0");
  }

  // "清屏" forgets the instruments; LabelResult and Memo1 stay.
  const int memo_lines = Memo1Lines().size();
  MaintenanceTab().ClearSearch();
  EXPECT_EQ(List()->count(), 0);
  EXPECT_TRUE(MaintenanceTab().LocalIpEdit()->text().isEmpty());
  EXPECT_EQ(Result(), "已扫描到: 2");
  EXPECT_EQ(Memo1Lines().size(), memo_lines);
}

// The identity of the example, answered from loopback with the MAC in front.
// The instrument's answer; `host` is the last number of the address it reports.
std::vector<std::uint8_t> ExampleReply(std::uint8_t host = 1) {
  std::vector<std::uint8_t> frame = {0x01, 0x03, 0x2A};
  const std::uint8_t identity[42] = {
      0x4E, 0x56, 0x53, 0x4D, 0,    0,    0x00, 0x11,
      0x22, 0x33, 0x44, 0x55,              // CPU ID
      0x01, 0x00, 0x01, 0x23,              // versions
      0x00, 0x11, 0x22, 0x33, 0x44, 0x55,  // MAC
      127,  0,    0,    host, 255,  0,    0,    0,
      0,    0,    0,    0,                           // address, mask, gateway
      0x75, 0x3A, 0,    0,    0,    0,    0,    0};  // port, management
  frame.insert(frame.end(), identity, identity + 42);
  frame = WithCrc(frame);
  frame.insert(frame.begin(), {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  return frame;
}

TEST_F(SearchWindow, SettingsDatagramOfTheExampleAndTheChecksInOrder) {
  UdpPeer capture("127.255.255.255");  // receives what is broadcast on loopback, nothing else
  UdpPeer instrument;
  Create(capture.Port());

  MaintenanceTab().WriteIp();
  EXPECT_EQ(dialogs_.messages.takeLast(), "请选择一个终端");

  MaintenanceTab().Search();
  const std::optional<Datagram> search = NextDatagram(capture);
  ASSERT_TRUE(search.has_value());
  EXPECT_EQ(search->bytes, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                                                      0x03, 0xFF, 0x00, 0x00, 0x15, 0xB4, 0x11}));
  instrument.Reply(*search, ExampleReply());
  ASSERT_TRUE(PumpUntil([&] { return List()->count() == 1; }));
  EXPECT_EQ(form1_->System().InstrumentAddress()->text(), "127.0.0.1");
  // A second answer of the same instrument is a second line and record.
  instrument.Reply(*search, ExampleReply());
  ASSERT_TRUE(PumpUntil([&] { return List()->count() == 2; }));
  EXPECT_EQ(Result(), "已扫描到: 2");
  EXPECT_EQ(List()->item(0)->text(), List()->item(1)->text());

  auto fill = [&](const char* ip, const char* port, const char* sys_port) {
    MaintenanceTab().LocalIpEdit()->setText(ip);
    MaintenanceTab().NetMaskEdit()->setText("255.255.255.0");
    MaintenanceTab().GatewayEdit()->setText("192.168.1.1");
    MaintenanceTab().PortEdit()->setText(port);
    MaintenanceTab().SysIpEdit()->setText("192.168.1.100");
    MaintenanceTab().SysPortEdit()->setText(sys_port);
  };
  // Refusals: a message box each, nothing sent.
  struct Refusal {
    QLineEdit* edit;
    const char* text;
    const char* message;
  };
  const Refusal refusals[] = {
      {MaintenanceTab().LocalIpEdit(), "192.168.1", "本机IP地址格式错误"},
      {MaintenanceTab().LocalIpEdit(), "300.1.1.1",
       "本机IP地址格式错误"},                                             // not written as 44.1.1.1
      {MaintenanceTab().LocalIpEdit(), "a.b.c.d", "本机IP地址格式错误"},  // not written as 0.0.0.0
      {MaintenanceTab().NetMaskEdit(), "255.255.255.0.", "子网掩码格式错误"},
      {MaintenanceTab().GatewayEdit(), "", "网关地址格式错误"},
      {MaintenanceTab().PortEdit(), "99", "本机端口号格式错误"},
      {MaintenanceTab().PortEdit(), "65536", "本机端口号格式错误"},
      {MaintenanceTab().SysIpEdit(), "192.168.1.1000", "管理系统IP地址格式错误"},
      {MaintenanceTab().SysPortEdit(), "65536", "管理系统端口号格式错误"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.text);
    fill("192.168.1.211", "30010", "30000");
    r.edit->setText(r.text);
    MaintenanceTab().WriteIp();
    ASSERT_FALSE(dialogs_.messages.isEmpty());
    EXPECT_EQ(dialogs_.messages.takeLast(), r.message);
  }
  fill("192.168.1.211", "port", "30000");
  EXPECT_THROW(Search().Button1Click(), ConversionError);
  EXPECT_FALSE(capture.Receive(std::chrono::milliseconds(200)).has_value());

  // The example, byte for byte, to the loopback broadcast address; the MAC is the one received.
  fill("192.168.1.211", "30010", "30000");
  MaintenanceTab().MacEdit()->setText("AA-BB-CC-DD-EE-FF");
  MaintenanceTab().WriteIp();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  const std::optional<Datagram> settings = NextDatagram(capture);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->bytes,
            (std::vector<std::uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01, 0x10, 0xFF,
                                       0x0B, 0x00, 0x0A, 0x14, 0xC0, 0xA8, 0x01, 0xD3, 0xFF,
                                       0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01, 0x75, 0x3A,
                                       0xC0, 0xA8, 0x01, 0x64, 0x75, 0x30, 0xA5, 0x8D}));
  EXPECT_EQ(Result(), "---");

  // The edges of the ranges go out too.
  for (const auto& ports : {std::pair<const char*, const char*>{"100", "0"}, {"65535", "65535"}}) {
    fill("10.0.0.5", ports.first, ports.second);
    MaintenanceTab().WriteIp();
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << ports.first;
    ASSERT_TRUE(NextDatagram(capture).has_value()) << ports.first;
  }
}

TEST_F(SearchWindow, TheTableHoldsTwoHundredInstruments) {
  UdpPeer capture("127.255.255.255");
  UdpPeer instrument;
  Create(capture.Port());
  MaintenanceTab().Search();
  const std::optional<Datagram> search = NextDatagram(capture);
  ASSERT_TRUE(search.has_value());
  int listed = 0;
  QObject::connect(form_tcp_, &TFormTcp::SearchReplyReceived, [&] { ++listed; });
  for (int i = 0; i < 201; ++i) instrument.Reply(*search, ExampleReply());
  ASSERT_TRUE(PumpUntil([&] { return List()->count() == 200; }));
  EXPECT_EQ(Result(), "已扫描到: 200");

  // A new search starts the table again. Its answer (another address) comes after the 201st
  // on the same socket: once it is listed, the 201st has been handled, and it must have been
  // ignored, neither stored then nor taken late as an answer to the new search.
  MaintenanceTab().Search();
  const std::optional<Datagram> again = NextDatagram(capture);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(List()->count(), 0);
  instrument.Reply(*again, ExampleReply(2));
  auto shows_second = [&] {
    for (int i = 0; i < List()->count(); ++i) {
      if (List()->item(i)->text().contains("IP = 127.0.0.2,")) return true;
    }
    return false;
  };
  ASSERT_TRUE(PumpUntil(shows_second));
  EXPECT_EQ(List()->count(), 1);
  EXPECT_EQ(Result(), "已扫描到: 1");
  EXPECT_EQ(listed, 201);
}

TEST_F(SearchWindow, SearchOnlyWithTheNetworkLinkAndAValidBroadcastAddress) {
  UdpPeer capture("127.255.255.255");
  Create(capture.Port());
  Search().BroadcastBox()->setEditText("127.255.255");
  MaintenanceTab().Search();
  EXPECT_EQ(dialogs_.messages.takeLast(), "广播地址格式错误");
  EXPECT_EQ(form_tcp_->Session().BroadcastAddress(), "127.255.255.255");

  Search().BroadcastBox()->setEditText("127.255.255.255");
  testing::Choose(form1_->System().CommPort(), "2-USB");
  QStringList notices;
  QObject::connect(&form1_->Maintenance(), &MaintenanceModule::Notice,
                   [&](const QString& text) { notices << text; });
  MaintenanceTab().Search();
  EXPECT_EQ(Memo1Lines().last(), "通信接口选择以太网或WiFi再开始扫描");
  // A refused search says why under its button and in the status bar too.
  EXPECT_EQ(MaintenanceTab().ResultLabel()->text(), Memo1Lines().last());
  testing::Choose(form1_->System().CommPort(), "0-以太网");
  Scope().AutoReadBox()->setChecked(true);  // captures run
  MaintenanceTab().Search();
  EXPECT_EQ(Memo1Lines().last(), "请关闭自动刷新波形再开始扫描");
  EXPECT_EQ(MaintenanceTab().ResultLabel()->text(), "请关闭自动刷新波形再开始扫描");
  EXPECT_EQ(notices,
            (QStringList{"通信接口选择以太网或WiFi再开始扫描", "请关闭自动刷新波形再开始扫描"}));
  EXPECT_EQ(form1_->Notice().text(), "请关闭自动刷新波形再开始扫描");
  EXPECT_FALSE(capture.Receive(std::chrono::milliseconds(200)).has_value());
}

}  // namespace
}  // namespace velmax::testing
