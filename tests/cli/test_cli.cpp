// SPDX-License-Identifier: GPL-3.0-or-later
// velmax-cli as a process against norvane-sim over loopback UDP (and against a small peer
// where the instrument must refuse or stay silent): the capture file holds the samples the
// simulator served, JSON parses, each exit status comes from a real case, and the frames on
// the wire are the window's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/acquisition_block.h"
#include "core/capture_csv.h"
#include "core/capture_file.h"
#include "core/recording_file.h"
#include "core/register_map.h"
#include "link/modbus_frames.h"
#include "link/request_builder.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/json_value.h"
#include "tests/support/recording_sink.h"
#include "tests/support/sim_process.h"
#include "tests/support/udp_peer.h"
#include "tests/support/with_crc.h"

namespace {

namespace reg = velmax::reg;
using velmax::testing::CliResult;
using velmax::testing::JsonReader;
using velmax::testing::JsonValue;
using velmax::testing::RunCliProcess;
using velmax::testing::SimProcess;
using velmax::testing::UdpPeer;
using velmax::testing::WithCrc;

// A file in the test's temporary folder, removed at the end.
class TempFile {
 public:
  explicit TempFile(const std::string& name)
      : path_(std::string(::testing::TempDir()) + "velmax_cli_" + std::to_string(getpid()) + "_" +
              name) {}
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }

 private:
  std::string path_;
};

// The samples of one channel as the simulator serves them now, block by block.
std::vector<float> ServedSamples(std::uint16_t sim_port, std::uint16_t first_block,
                                 std::size_t samples) {
  UdpPeer peer;
  std::vector<float> values;
  for (std::size_t block = 0; block * reg::kSamplesPerBlock < samples; ++block) {
    const auto r = static_cast<std::uint16_t>(first_block + block);
    peer.SendTo("127.0.0.1", sim_port,
                WithCrc({reg::kSlaveAddress, reg::kFnReadHolding, static_cast<std::uint8_t>(r >> 8),
                         static_cast<std::uint8_t>(r & 0xFF), 0x02, 0x00}));
    const auto reply = peer.Receive();
    if (!reply || reply->bytes.size() != reg::ReadReplyBytes(reg::kWaveBlockRegisters)) return {};
    for (std::size_t i = 0; i < reg::kSamplesPerBlock && values.size() < samples; ++i) {
      values.push_back(velmax::ReadFloatBE(reply->bytes.data() + 3 + 4 * i));
    }
  }
  return values;
}

std::uint32_t Bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Every value of `column` of the file is the served float, bit for bit.
void ExpectSameSamples(const std::vector<float>& served, const std::vector<float>& column) {
  ASSERT_EQ(served.size(), column.size());
  for (std::size_t i = 0; i < served.size(); ++i) {
    ASSERT_EQ(Bits(served[i]), Bits(column[i])) << "sample " << i;
  }
}

std::string Udp(const SimProcess& sim) { return "127.0.0.1:" + std::to_string(sim.Port()); }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CliCapture, TheFileHoldsTheSamplesTheSimulatorServed) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  TempFile file("capture.csv");
  const CliResult result = RunCliProcess({"--udp", Udp(sim), "capture", "--rate", "100K", "--depth",
                                          "2K", "--range2", "6.4V", "-o", file.Path()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;

  velmax::CaptureCsvTable table;
  ASSERT_EQ(velmax::ParseCaptureCsv(file.Read(), table), "");
  EXPECT_EQ(table.columns, (std::vector<std::string>{"time_us", "ch1_V", "ch2_V"}));
  const std::string comments = [&] {
    std::string all;
    for (const std::string& line : table.comments) all += line + "\n";
    return all;
  }();
  EXPECT_TRUE(Contains(comments, "sample_rate: 100K")) << comments;
  EXPECT_TRUE(Contains(comments, "ch2_range: ±6.4V")) << comments;
  ASSERT_EQ(table.time_us.size(), 2048u);
  EXPECT_DOUBLE_EQ(table.time_us[1], 10.0);
  ASSERT_EQ(table.values.size(), 2u);
  // The capture stays in the simulator after the stop: read it once more and compare.
  ExpectSameSamples(ServedSamples(sim.Port(), reg::kCh1WaveBlock, 2048), table.values[0]);
  ExpectSameSamples(ServedSamples(sim.Port(), reg::kCh2WaveBlock, 2048), table.values[1]);

  // To standard output, CH1 alone.
  const CliResult only_ch1 = RunCliProcess({"--udp", Udp(sim), "capture", "--channels", "1"});
  ASSERT_EQ(only_ch1.exit_code, 0) << only_ch1.err;
  ASSERT_EQ(velmax::ParseCaptureCsv(only_ch1.out, table), "");
  EXPECT_EQ(table.columns, (std::vector<std::string>{"time_us", "ch1_V"}));
  ASSERT_EQ(table.values.size(), 1u);
  ExpectSameSamples(ServedSamples(sim.Port(), reg::kCh1WaveBlock, 1024), table.values[0]);

  // Into a pipe that exists (as /dev/null or a terminal would): written into, not replaced.
  TempFile fifo("capture.fifo");
  ASSERT_EQ(mkfifo(fifo.Path().c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] {
    std::ifstream in(fifo.Path(), std::ios::binary);
    piped.assign(std::istreambuf_iterator<char>(in), {});
  });
  const CliResult to_fifo = RunCliProcess({"--udp", Udp(sim), "capture", "-o", fifo.Path()});
  reader.join();
  ASSERT_EQ(to_fifo.exit_code, 0) << to_fifo.err;
  ASSERT_EQ(velmax::ParseCaptureCsv(piped, table), "");
  EXPECT_EQ(table.time_us.size(), 1024u);
  struct stat info {};
  ASSERT_EQ(stat(fifo.Path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// --count N takes N captures in a row: with -o each its own numbered file, each one a capture
// file of the window's; --format json holds the same capture as the CSV, column by column.
TEST(CliCapture, SeveralCapturesInARowAndTheJsonFormat) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  const TempFile base("run.csv");
  const TempFile files[] = {TempFile("run-1.csv"), TempFile("run-2.csv"), TempFile("run-3.csv")};
  const CliResult three = RunCliProcess(
      {"--udp", Udp(sim), "capture", "--count", "3", "--depth", "2K", "-o", base.Path()});
  ASSERT_EQ(three.exit_code, 0) << three.err;
  EXPECT_TRUE(base.Read().empty()) << "no file without a number";
  for (const TempFile& file : files) {
    velmax::CaptureCsvTable table;
    ASSERT_EQ(velmax::ParseCaptureCsv(file.Read(), table), "") << file.Path();
    EXPECT_EQ(table.time_us.size(), 2048u) << file.Path();
  }
  // Each is a file the window's "打开波形" takes back as it was.
  velmax::CaptureFile reopened;
  ASSERT_EQ(velmax::ReadCaptureFile(files[0].Read(), reopened), "");
  EXPECT_EQ(velmax::CaptureCsvText(reopened.info, reopened.Channels()), files[0].Read());
  // The last one is the capture the simulator holds after the stop.
  velmax::CaptureCsvTable last;
  ASSERT_EQ(velmax::ParseCaptureCsv(files[2].Read(), last), "");
  ExpectSameSamples(ServedSamples(sim.Port(), reg::kCh1WaveBlock, 2048), last.values[0]);

  // JSON on standard output: what the comments say and the CSV's columns by name.
  const CliResult json =
      RunCliProcess({"--udp", Udp(sim), "capture", "--format", "json", "--rate", "100K"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const auto capture = JsonReader::Parse(json.out);
  ASSERT_TRUE(capture.has_value()) << json.out.substr(0, 300);
  ASSERT_NE(capture->Get("sample_rate"), nullptr);
  EXPECT_EQ(capture->Get("sample_rate")->text, "100K");
  EXPECT_EQ(capture->Get("samples")->number, 1024);
  const JsonValue* times = capture->Get("time_us");
  const JsonValue* ch1 = capture->Get("ch1_V");
  ASSERT_TRUE(times && ch1 && capture->Get("ch2_V"));
  ASSERT_EQ(times->items.size(), 1024u);
  EXPECT_EQ(times->items[1].number, 10.0);
  std::vector<float> ch1_values;
  for (const JsonValue& v : ch1->items) ch1_values.push_back(static_cast<float>(v.number));
  ExpectSameSamples(ServedSamples(sim.Port(), reg::kCh1WaveBlock, 1024), ch1_values);

  // Two captures on standard output in JSON: one object per line.
  const CliResult lines =
      RunCliProcess({"--udp", Udp(sim), "capture", "--format", "json", "--count", "2"});
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  const std::size_t end = lines.out.find('\n');
  ASSERT_NE(end, std::string::npos);
  EXPECT_TRUE(JsonReader::Parse(lines.out.substr(0, end)).has_value());
  EXPECT_TRUE(JsonReader::Parse(lines.out.substr(end + 1)).has_value());
}

TEST(CliVersion, PrintsTheVersionWithoutALink) {
  const CliResult plain = RunCliProcess({"--version"});
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out, "velmax-cli " VELMAX_VERSION "\n");
  const CliResult json = RunCliProcess({"--json", "--version"});
  EXPECT_EQ(json.exit_code, 0) << json.err;
  const auto parsed = JsonReader::Parse(json.out);
  ASSERT_TRUE(parsed && parsed->Get("version"));
  EXPECT_EQ(parsed->Get("version")->text, VELMAX_VERSION);
}

bool HasChinese(const std::string& text) {
  // CJK ideographs are three-byte UTF-8 sequences led by 0xE4-0xE9.
  for (unsigned char c : text) {
    if (c >= 0xE4 && c <= 0xE9) return true;
  }
  return false;
}

// The help and the errors in English when chosen; Chinese, as always, when not.
TEST(CliLanguage, EnglishWhenChosenChineseOtherwise) {
  const CliResult chinese = RunCliProcess({"capture", "--help"});
  EXPECT_EQ(chinese.exit_code, 0) << chinese.err;
  EXPECT_NE(chinese.out.find("采样频率"), std::string::npos);
  const CliResult english = RunCliProcess({"--lang", "en", "capture", "--help"});
  EXPECT_EQ(english.exit_code, 0) << english.err;
  EXPECT_NE(english.out.find("sample rate"), std::string::npos);
  EXPECT_NE(english.out.find("trigger mode: auto normal single"), std::string::npos);
  const CliResult status = RunCliProcess({"--lang=en", "status", "--help"});
  EXPECT_FALSE(HasChinese(status.out)) << status.out;
  // An error of the output's values: the window's words, in English.
  const CliResult refused =
      RunCliProcess({"--lang", "en", "--udp", "127.0.0.1:9", "output", "voltage", "40000"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("DC voltage (mV): 40000 is outside the range -32768 to 32767"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(HasChinese(refused.err)) << refused.err;
  // LANGUAGE=en chooses English too; an unknown --lang is bad usage.
  ::setenv("LANGUAGE", "en", 1);
  const CliResult from_environment = RunCliProcess({"capture", "--help"});
  ::unsetenv("LANGUAGE");
  EXPECT_NE(from_environment.out.find("sample rate"), std::string::npos);
  const CliResult unknown = RunCliProcess({"--lang", "tlh", "status"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("not a language"), std::string::npos);
}

// A file that cannot be written after the capture was taken is no bad usage: it has a status
// of its own, the message names the file and why, and no results are printed, with --json too.
TEST(CliCapture, AFileThatCannotBeWrittenEndsWithAStatusOfItsOwn) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  TempFile plain("plain_file");
  plain.Write("x");
  char folder_template[] = "/tmp/velmax-cli-XXXXXX";
  const std::string folder = ::mkdtemp(folder_template);
  const std::string paths[] = {plain.Path() + "/capture.csv", folder};
  for (const std::string& path : paths) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(path + (json ? " --json" : ""));
      std::vector<std::string> args = {"--udp", Udp(sim)};
      if (json) args.push_back("--json");
      args.insert(args.end(), {"capture", "--measure", "-o", path});
      const CliResult result = RunCliProcess(args);
      EXPECT_EQ(result.exit_code, 6) << result.err;
      EXPECT_TRUE(Contains(result.err, path + ": ")) << result.err;
      EXPECT_TRUE(result.out.empty()) << result.out;
    }
  }
  EXPECT_EQ(plain.Read(), "x");
  struct stat info {};
  EXPECT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  ::rmdir(folder.c_str());
}

// Standard output that takes nothing (closed, or a full disk) is a file not written either:
// exit 6 with the reason, never exit 0 with the results lost. A loop of links given to -o is
// refused with its reason, the links left as they were.
TEST(CliCapture, OutputThatCannotBeWrittenEndsWithItsReason) {
  using velmax::testing::Output;
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  struct Case {
    std::vector<std::string> command;
    Output output;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {{"capture"}, Output::kClosed, std::strerror(EBADF)},
      {{"capture"}, Output::kFull, std::strerror(ENOSPC)},
      {{"status"}, Output::kClosed, std::strerror(EBADF)},
      {{"--json", "status"}, Output::kFull, std::strerror(ENOSPC)},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--udp", Udp(sim)};
    args.insert(args.end(), c.command.begin(), c.command.end());
    SCOPED_TRACE(args.back() + (c.output == Output::kClosed ? " >&-" : " > /dev/full"));
    const CliResult result = RunCliProcess(args, c.output);
    EXPECT_EQ(result.exit_code, 6) << result.err;
    EXPECT_TRUE(Contains(result.err, std::string("standard output: ") + c.reason)) << result.err;
  }

  const TempFile first("loop-a.csv");
  const TempFile second("loop-b.csv");
  ASSERT_EQ(::symlink(second.Path().c_str(), first.Path().c_str()), 0);
  ASSERT_EQ(::symlink(first.Path().c_str(), second.Path().c_str()), 0);
  const CliResult loop = RunCliProcess({"--udp", Udp(sim), "capture", "-o", first.Path()});
  EXPECT_EQ(loop.exit_code, 6) << loop.err;
  EXPECT_TRUE(Contains(loop.err, first.Path() + ": " + std::strerror(ELOOP))) << loop.err;
  struct stat info {};
  ASSERT_EQ(::lstat(first.Path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(CliSerial, ACaptureOverThePtyInUsbPiecesHoldsTheSamplesServed) {
  char folder_template[] = "/tmp/velmax-cli-XXXXXX";
  const std::string folder = ::mkdtemp(folder_template);
  const std::string pty_path = folder + "/ttyNorvane";
  // 64-byte pieces a few milliseconds apart, as a USB serial port delivers a reply.
  SimProcess sim({"--print-port", "0", "--pty", pty_path, "--piece", "64", "--gap", "1-3", "--rate",
                  "200000"});
  ASSERT_NE(sim.Port(), 0);
  const CliResult status = RunCliProcess({"--serial", pty_path, "--json", "status"});
  ASSERT_EQ(status.exit_code, 0) << status.err;
  ASSERT_TRUE(JsonReader::Parse(status.out)) << status.out;

  const CliResult capture = RunCliProcess({"--serial", pty_path, "capture", "--depth", "2K"});
  ASSERT_EQ(capture.exit_code, 0) << capture.err;
  velmax::CaptureCsvTable table;
  ASSERT_EQ(velmax::ParseCaptureCsv(capture.out, table), "");
  ASSERT_EQ(table.values.size(), 2u);
  ExpectSameSamples(ServedSamples(sim.Port(), reg::kCh1WaveBlock, 2048), table.values[0]);
  ExpectSameSamples(ServedSamples(sim.Port(), reg::kCh2WaveBlock, 2048), table.values[1]);
  ::rmdir(folder.c_str());
}

TEST(CliStatus, JsonParsesWithEveryReadoutAndTheLineSetJustWritten) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  const CliResult set = RunCliProcess({"--udp", Udp(sim), "dio", "D3=1", "D9=1"});
  ASSERT_EQ(set.exit_code, 0) << set.err;

  const CliResult status = RunCliProcess({"--udp", Udp(sim), "--json", "status"});
  ASSERT_EQ(status.exit_code, 0) << status.err;
  const auto json = JsonReader::Parse(status.out);
  ASSERT_TRUE(json) << status.out;
  const JsonValue* readings = json->Get("readings");
  ASSERT_TRUE(readings);
  EXPECT_EQ(readings->members.size(), 8u);
  const JsonValue* load = readings->Get("load_voltage");
  ASSERT_TRUE(load && load->Get("value") && load->Get("unit"));
  EXPECT_NEAR(load->Get("value")->number, 12.0, 0.1);  // the simulator's 12 V supply
  EXPECT_EQ(load->Get("unit")->text, "V");
  const JsonValue* x = json->Get("dio") ? json->Get("dio")->Get("x") : nullptr;
  ASSERT_TRUE(x);
  ASSERT_EQ(x->items.size(), 10u);
  for (int line = 0; line < 10; ++line) {
    EXPECT_EQ(x->items[line].number, line == 3 || line == 9 ? 1 : 0) << "D" << line;
  }

  const CliResult text = RunCliProcess({"--udp", Udp(sim), "status"});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_TRUE(Contains(text.out, "负载电压：   1")) << text.out;  // "%8.2fV" of about 12 V
  EXPECT_TRUE(Contains(text.out, "X (0x0008): D0=0 D1=0 D2=0 D3=1")) << text.out;
}

TEST(CliExitCodes, EachFromARealCase) {
  // Nobody answers: a port on loopback that no program holds.
  const std::string silent = "127.0.0.1:" + std::to_string(velmax::testing::FreeUdpPort());
  const CliResult no_answer = RunCliProcess({"--udp", silent, "status"});
  EXPECT_EQ(no_answer.exit_code, 3) << no_answer.err;
  EXPECT_TRUE(Contains(no_answer.err, "设备无应答")) << no_answer.err;
  const CliResult nobody_found =
      RunCliProcess({"--udp", silent, "search", "--broadcast", "127.255.255.255"});
  EXPECT_EQ(nobody_found.exit_code, 3) << nobody_found.err;

  {
    // The simulator refuses the status block (exception code 2, as for a register it lacks).
    SimProcess refusing({"--fault", "exception:2@fn=03,reg=8"});
    ASSERT_NE(refusing.Port(), 0);
    const CliResult refused = RunCliProcess({"--udp", Udp(refusing), "status"});
    EXPECT_EQ(refused.exit_code, 4) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "执行异常 0x83")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "exception code 2")) << refused.err;
  }
  {
    // A read-out refused as a stock Modbus slave refuses more than 125 registers: a
    // refusal with its code, not "no answer".
    SimProcess refusing({"--fault", "exception:3@fn=03,reg=0x2000"});
    ASSERT_NE(refusing.Port(), 0);
    const CliResult refused = RunCliProcess({"--udp", Udp(refusing), "capture", "--depth", "2K"});
    EXPECT_EQ(refused.exit_code, 4) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "exception code 3")) << refused.err;
    EXPECT_FALSE(Contains(refused.err, "设备无应答")) << refused.err;
  }

  struct BadUsage {
    std::vector<std::string> args;
    std::string named;
  };
  const std::vector<BadUsage> bad = {
      {{"--udp", silent, "capture", "--bogus"}, "--bogus"},
      {{"--udp", silent, "capture", "--rate", "3M"}, "--rate"},
      {{"--udp", silent, "capture", "--count", "0"}, "--count"},
      {{"--udp", silent, "capture", "--format", "xml"}, "--format"},
      {{"--udp", silent, "capture", "--measure", "--print-port", "9"}, "--print-port"},
      {{"status"}, "--udp"},
      {{"--udp", "127.0.0.1:99999", "status"}, "--udp port"},
      {{"--udp", ":30010", "status"}, "--udp"},
      {{"--udp", silent, "output", "voltage", "40000"}, "直流电压（mV）"},
      {{"--udp", silent, "dio", "D10=1"}, "D10"},
      {{"--udp", silent, "tvcc", "3.4"}, "tvcc"},
      {{"--udp", silent, "frobnicate"}, "frobnicate"},
      {{"--serial", "/nonexistent/ttyACM9", "search"}, "通信接口选择以太网或WiFi再开始扫描"},
      {{"--udp", silent, "lua", "download", ::testing::TempDir()}, "是文件夹"},
      {{"--udp", silent, "lua", "download", "/dev/null"}, "不是普通文件"},
      // Refused before anything is sent: the silent peer would make it "no answer" (3).
      {{"--udp", silent, "lua", "run", std::string(2033, 'x')}, "2033字节"},
  };
  for (const BadUsage& usage : bad) {
    const CliResult result = RunCliProcess(usage.args);
    EXPECT_EQ(result.exit_code, 2) << usage.named << ": " << result.err;
    EXPECT_TRUE(Contains(result.err, usage.named)) << result.err;
  }

  const CliResult unopened = RunCliProcess({"--serial", "/nonexistent/ttyACM9", "status"});
  EXPECT_EQ(unopened.exit_code, 5) << unopened.err;
  EXPECT_TRUE(Contains(unopened.err, "/nonexistent/ttyACM9")) << unopened.err;  // and why

  const CliResult help = RunCliProcess({"capture", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(Contains(help.out, "--depth")) << help.out;
}

// The first frame of a command, as a peer that echoes it receives it.
std::vector<std::uint8_t> FirstFrame(const std::vector<std::string>& command) {
  UdpPeer peer;
  std::vector<std::uint8_t> first;
  std::thread instrument([&] {
    if (const auto request = peer.Receive(std::chrono::seconds(20))) {
      first = request->bytes;
      // 06H and 10H are answered with the first six bytes.
      std::vector<std::uint8_t> echo(request->bytes.begin(), request->bytes.begin() + 6);
      peer.Reply(*request, WithCrc(echo));
    }
  });
  std::vector<std::string> args = {"--udp", "127.0.0.1:" + std::to_string(peer.Port())};
  args.insert(args.end(), command.begin(), command.end());
  RunCliProcess(args);
  instrument.join();
  return first;
}

TEST(CliWire, TheFramesAreTheWindowsOwn) {
  // Ticking CheckBoxD3.
  EXPECT_EQ(FirstFrame({"dio", "D3=1"}),
            (std::vector<std::uint8_t>{0x01, 0x06, 0x01, 0x43, 0x00, 0x01, 0xB8, 0x22}));
  // "启动采集" with the window's start values, as its builder makes it.
  velmax::testing::RecordingSink sink;
  velmax::ExchangeInFlight in_flight;
  velmax::RequestBuilder builder(sink, in_flight);
  const velmax::scope::AcquisitionBlock block =
      velmax::scope::BuildAcquisitionBlock(velmax::scope::AcquisitionSettings{});
  builder.Request10H(reg::kAcquisitionBlock, reg::kAcquisitionBlockCount, block.data());
  ASSERT_EQ(sink.Frames().size(), 1u);
  EXPECT_EQ(FirstFrame({"capture", "--timeout", "300"}), sink.Frames()[0].bytes);
}

TEST(CliOutputs, TheDcVoltageAndTheGeneratorShowInTheCapturedCh1) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  ASSERT_EQ(RunCliProcess({"--udp", Udp(sim), "output", "voltage", "2000"}).exit_code, 0);
  TempFile file("dc.csv");
  CliResult dc = RunCliProcess(
      {"--udp", Udp(sim), "--json", "capture", "--channels", "1", "--measure", "-o", file.Path()});
  ASSERT_EQ(dc.exit_code, 0) << dc.err;
  auto json = JsonReader::Parse(dc.out);
  ASSERT_TRUE(json) << dc.out;
  const JsonValue* mean = json->Get("measurements")->Get("ch1")->Get("mean");
  ASSERT_TRUE(mean);
  EXPECT_NEAR(mean->number, 2.0, 0.05);

  const CliResult on = RunCliProcess({"--udp", Udp(sim), "output", "generator", "--type",
                                      "1-正弦波", "--vpp", "4000", "--freq", "1000"});
  ASSERT_EQ(on.exit_code, 0) << on.err;
  EXPECT_TRUE(Contains(on.out, "输出已打开")) << on.out;
  const CliResult sine =
      RunCliProcess({"--udp", Udp(sim), "--json", "capture", "--rate", "100K", "--depth", "4K",
                     "--channels", "1", "--measure", "-o", file.Path()});
  ASSERT_EQ(sine.exit_code, 0) << sine.err;
  json = JsonReader::Parse(sine.out);
  ASSERT_TRUE(json) << sine.out;
  const JsonValue* ch1 = json->Get("measurements")->Get("ch1");
  ASSERT_TRUE(ch1 && ch1->Get("frequency_hz") && ch1->Get("vpp"));
  EXPECT_NEAR(ch1->Get("frequency_hz")->number, 1000.0, 20.0);
  EXPECT_NEAR(ch1->Get("vpp")->number, 4.0, 0.2);
  EXPECT_EQ(RunCliProcess({"--udp", Udp(sim), "output", "off"}).exit_code, 0);
}

// The generator's 1 kHz sine of 4 Vpp on CH1 and the instrument's 1 kHz square of 0 to 2 V on
// CH2: each peak at 1 kHz within a bin, at the tone's RMS (the square's fundamental is 4 / pi
// of its half height) within 0.5 dB, in text and in JSON with every bin.
TEST(CliSpectrum, ThePeaksOfTheGeneratorsSineAndTheTestSquare) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  ASSERT_EQ(RunCliProcess({"--udp", Udp(sim), "output", "generator", "--type", "1-正弦波", "--vpp",
                           "4000", "--freq", "1000"})
                .exit_code,
            0);
  const double sine_dbv = 20 * std::log10(2.0 / std::sqrt(2.0));
  const double square_dbv = 20 * std::log10(4.0 / 3.14159265358979 / std::sqrt(2.0));
  struct Case {
    const char* window;
    const char* depth;
  };
  for (const Case& c : {Case{"hann", "8K"}, Case{"flattop", "16K"}, Case{"rectangular", "16K"}}) {
    SCOPED_TRACE(c.window);
    const CliResult result = RunCliProcess({"--udp", Udp(sim), "--json", "spectrum", "--rate", "1M",
                                            "--depth", c.depth, "--window", c.window});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto json = JsonReader::Parse(result.out);
    ASSERT_TRUE(json) << result.out.substr(0, 200);
    const double bin_hz = json->Get("bin_hz")->number;
    const double samples = json->Get("samples")->number;
    EXPECT_NEAR(bin_hz, 1e6 / samples, 1e-6);
    const struct {
      const char* channel;
      double dbv;
    } expected[] = {{"ch1", sine_dbv}, {"ch2", square_dbv}};
    for (const auto& e : expected) {
      SCOPED_TRACE(e.channel);
      const JsonValue* channel = json->Get(e.channel);
      ASSERT_TRUE(channel && channel->Get("peak") && channel->Get("magnitude"));
      EXPECT_EQ(channel->Get("unit")->text, "dBV");
      EXPECT_NEAR(channel->Get("peak")->Get("frequency_hz")->number, 1000.0, bin_hz);
      EXPECT_NEAR(channel->Get("peak")->Get("level")->number, e.dbv,
                  std::string(c.window) == "rectangular" ? 0.8 : 0.5);
      EXPECT_EQ(channel->Get("magnitude")->items.size(), samples / 2 + 1);
    }
    // The square's third harmonic, a third of its fundamental (9.54 dB below): the flat top
    // window reads a tone at its nearest bin within a few hundredths of a dB.
    if (std::string(c.window) == "flattop") {
      const auto& bins = json->Get("ch2")->Get("magnitude")->items;
      const std::size_t third = static_cast<std::size_t>(std::lround(3000.0 / bin_hz));
      EXPECT_NEAR(bins[third].number, square_dbv - 20 * std::log10(3.0), 0.5);
    }
  }

  const CliResult text = RunCliProcess({"--udp", Udp(sim), "spectrum", "--rate", "1M", "--depth",
                                        "16K", "--channels", "1", "--unit", "V"});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_TRUE(Contains(text.out, "CH1 峰值 ")) << text.out;
  EXPECT_FALSE(Contains(text.out, "CH2")) << text.out;
  EXPECT_TRUE(Contains(text.out, "V\n")) << text.out;
  EXPECT_EQ(RunCliProcess({"--udp", Udp(sim), "spectrum", "--window", "kaiser"}).exit_code, 2);
  // --count N averages N captures in a row.
  const CliResult averaged = RunCliProcess(
      {"--udp", Udp(sim), "--json", "spectrum", "--rate", "1M", "--depth", "16K", "--count", "3"});
  ASSERT_EQ(averaged.exit_code, 0) << averaged.err;
  const auto mean = JsonReader::Parse(averaged.out);
  ASSERT_TRUE(mean);
  EXPECT_EQ(mean->Get("averaged")->number, 3);
  EXPECT_NEAR(mean->Get("ch1")->Get("peak")->Get("level")->number, sine_dbv, 0.5);
  EXPECT_EQ(RunCliProcess({"--udp", Udp(sim), "output", "off"}).exit_code, 0);
}

TEST(CliLua, RunPrintsWhatTheInstrumentPrintsAndDownloadSendsTheFile) {
  const std::uint16_t print_port = velmax::testing::FreeUdpPort();
  SimProcess sim({"--print-port", std::to_string(print_port)});
  ASSERT_NE(sim.Port(), 0);
  const CliResult run =
      RunCliProcess({"--udp", Udp(sim), "lua", "run", "print('a', 1 + 1) print('中文')",
                     "--print-port", std::to_string(print_port), "--quiet", "3000"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "a\t2\n中文\n");

  TempFile program("program.lua");
  program.Write("function twice(x) return 2 * x end\n");
  const CliResult download = RunCliProcess({"--udp", Udp(sim), "lua", "download", program.Path()});
  ASSERT_EQ(download.exit_code, 0) << download.err;
  EXPECT_TRUE(Contains(download.out, "下载成功")) << download.out;
  // The downloaded program's function is there for the next text.
  const CliResult call =
      RunCliProcess({"--udp", Udp(sim), "--json", "lua", "run", "print(twice(21))", "--print-port",
                     std::to_string(print_port), "--quiet", "3000"});
  ASSERT_EQ(call.exit_code, 0) << call.err;
  const auto json = JsonReader::Parse(call.out);
  ASSERT_TRUE(json && json->Get("printed")) << call.out;
  EXPECT_EQ(json->Get("printed")->text, "42\n");

  TempFile large("large.lua");
  large.Write(std::string(32769, '-'));
  const CliResult refused = RunCliProcess({"--udp", Udp(sim), "lua", "download", large.Path()});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_TRUE(Contains(refused.err, "文件过大(>32K)")) << refused.err;
}

TEST(CliMaintenance, SearchByLoopbackBroadcastClockAndUpgrade) {
  TempFile received("image.out");
  char folder_template[] = "/tmp/velmax-cli-XXXXXX";
  const std::string folder = ::mkdtemp(folder_template);
  const std::string pty_path = folder + "/ttyNorvane";
  SimProcess sim({"--image-out", received.Path(), "--pty", pty_path, "--print-port", "0"});
  ASSERT_NE(sim.Port(), 0);
  const CliResult search =
      RunCliProcess({"--udp", Udp(sim), "search", "--broadcast", "127.255.255.255"});
  ASSERT_EQ(search.exit_code, 0) << search.err;
  EXPECT_TRUE(Contains(search.out, "MAC = 02-4E-56-00-00-01,IP = 127.0.0.1,HardVer = 0100"))
      << search.out;

  const CliResult clock = RunCliProcess({"--udp", Udp(sim), "clock"});
  ASSERT_EQ(clock.exit_code, 0) << clock.err;
  EXPECT_TRUE(Contains(clock.out, "写寄存器成功")) << clock.out;

  TempFile image("image.bin");
  std::string bytes(3000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  image.Write(bytes);
  // Over USB only, as the window.
  const CliResult over_udp = RunCliProcess({"--udp", Udp(sim), "upgrade", image.Path()});
  EXPECT_EQ(over_udp.exit_code, 2);
  EXPECT_TRUE(Contains(over_udp.err, "升级固件，需要选择USB通信接口")) << over_udp.err;
  const CliResult of_folder = RunCliProcess({"--serial", pty_path, "upgrade", folder});
  EXPECT_EQ(of_folder.exit_code, 2);
  EXPECT_TRUE(Contains(of_folder.err, "是文件夹")) << of_folder.err;
  const CliResult upgrade = RunCliProcess({"--serial", pty_path, "upgrade", image.Path()});
  ASSERT_EQ(upgrade.exit_code, 0) << upgrade.err;
  EXPECT_TRUE(Contains(upgrade.err, "文件大小：3000字节，CRC-32：")) << upgrade.err;
  EXPECT_TRUE(Contains(upgrade.err, "进度：")) << upgrade.err;
  EXPECT_TRUE(Contains(upgrade.err, "5.升级成功，已复位")) << upgrade.err;
  EXPECT_EQ(received.Read(), bytes);
  ::rmdir(folder.c_str());
}

// Every acknowledgement the frame rules take, over the pty in 64-byte pieces with gaps: the
// short forms, the 15H header (12 bytes) and the whole request repeated (a 524-byte 15H echo
// in nine pieces). The image arrives byte for byte, the writes and the Lua texts are taken.
TEST(CliSerial, EveryAcknowledgementShapeIsTakenOverThePtyInPieces) {
  std::string bytes(2600, '\0');  // five whole blocks and a short one
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + 5);
  TempFile image("shapes.bin");
  image.Write(bytes);
  TempFile program("shapes.lua");
  program.Write("function shape() return 1 end\n");
  for (const char* shape : {"short", "header", "echo"}) {
    SCOPED_TRACE(shape);
    TempFile received(std::string("shapes_") + shape + ".out");
    char folder_template[] = "/tmp/velmax-cli-XXXXXX";
    const std::string folder = ::mkdtemp(folder_template);
    const std::string pty_path = folder + "/ttyNorvane";
    SimProcess sim({"--image-out", received.Path(), "--pty", pty_path, "--print-port", "0", "--ack",
                    shape, "--piece", "64", "--gap", "1-3"});
    ASSERT_NE(sim.Port(), 0);
    const CliResult clock = RunCliProcess({"--serial", pty_path, "clock"});  // 10H
    EXPECT_EQ(clock.exit_code, 0) << clock.err;
    EXPECT_TRUE(Contains(clock.out, "写寄存器成功")) << clock.out;
    const CliResult dio = RunCliProcess({"--serial", pty_path, "dio", "Y3=1"});  // 0FH
    EXPECT_EQ(dio.exit_code, 0) << dio.err;
    const CliResult download =
        RunCliProcess({"--serial", pty_path, "lua", "download", program.Path()});  // 64H
    EXPECT_EQ(download.exit_code, 0) << download.err;
    const CliResult run =
        RunCliProcess({"--serial", pty_path, "lua", "run", "shape()", "--print-port",
                       std::to_string(velmax::testing::FreeUdpPort()), "--quiet", "1"});  // 65H
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const CliResult upgrade = RunCliProcess({"--serial", pty_path, "upgrade", image.Path()});
    EXPECT_EQ(upgrade.exit_code, 0) << upgrade.err;
    EXPECT_TRUE(Contains(upgrade.err, "5.升级成功，已复位")) << upgrade.err;
    EXPECT_EQ(received.Read(), bytes);
    ::rmdir(folder.c_str());
  }
}

}  // namespace

// record: every capture the engine took, in one HDF5 file, with its sequence number; the last
// one as the simulator still holds it. A size limit ends the recording with its reason and a
// file that holds the whole captures that fitted.
TEST(CliRecord, EveryCaptureInOrderAndASizeLimitEndsIt) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  const std::uint64_t row = 2 * 1024 * sizeof(float) + 16;  // both channels at 1K, index
  struct RecordCase {
    const char* name;
    std::vector<std::string> limit;
    std::uint64_t written;
    std::string end;
    std::string reason;
  };
  const RecordCase cases[] = {
      {"count", {"--count", "40"}, 40, "count", "the set number of captures was reached"},
      {"size", {"--count", "1000", "--max-size", std::to_string(25 * row)}, 25, "max_size",
       "the file size limit was reached"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file("record.h5");
    std::vector<std::string> args = {"--udp", Udp(sim), "--json", "--lang", "en", "record",
                                     "--rate", "1M", "--depth", "1K", "-o", file.Path()};
    args.insert(args.end(), c.limit.begin(), c.limit.end());
    const CliResult result = RunCliProcess(args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto summary = JsonReader::Parse(result.out);
    ASSERT_TRUE(summary.has_value()) << result.out;
    EXPECT_EQ(summary->Get("written")->number, static_cast<double>(c.written));
    EXPECT_EQ(summary->Get("lost")->number, 0);
    ASSERT_TRUE(summary->Get("end") && summary->Get("text")) << result.out;
    EXPECT_EQ(summary->Get("result")->text, "ok");
    EXPECT_EQ(summary->Get("end")->text, c.end);
    EXPECT_NE(summary->Get("text")->text.find(c.reason), std::string::npos) << result.out;

    std::string error;
    const auto reader = velmax::RecordingReader::Open(file.Path(), &error);
    ASSERT_TRUE(reader) << error;
    ASSERT_EQ(reader->Count(), c.written);
    EXPECT_EQ(reader->Settings().depth, 1024u);
    EXPECT_EQ(reader->Settings().sample_rate_hz, 1e6);
    // The engine numbers what it publishes: consecutive, none missing, none twice.
    for (std::uint64_t i = 1; i < reader->Count(); ++i) {
      ASSERT_EQ(reader->Sequence(i), reader->Sequence(i - 1) + 1) << i;
      ASSERT_GE(reader->Time(i), reader->Time(i - 1));
    }
    if (c.written == 40) {
      std::vector<float> ch1, ch2;
      ASSERT_TRUE(reader->Read(reader->Count() - 1, &ch1, &ch2));
      ExpectSameSamples(ServedSamples(sim.Port(), reg::kCh1WaveBlock, 1024), ch1);
      ExpectSameSamples(ServedSamples(sim.Port(), reg::kCh2WaveBlock, 1024), ch2);
    }
  }
}

// --probe1 10 --probe2 x100: the file's values are the served ones times the factor, the file
// says so and reads back with it; the measurements follow; the recording keeps the factors.
TEST(CliProbes, ValuesWrittenAndMeasuredAreScaledAndTheFileSaysSo) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  TempFile file("probed.csv");
  const CliResult result =
      RunCliProcess({"--udp", Udp(sim), "--json", "capture", "--depth", "1K", "--probe1", "10",
                     "--probe2", "x100", "--measure", "-o", file.Path()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  velmax::CaptureFile reopened;
  ASSERT_EQ(velmax::ReadCaptureFile(file.Read(), reopened), "");
  EXPECT_EQ(reopened.info.ch1_probe, 10.0);
  EXPECT_EQ(reopened.info.ch2_probe, 100.0);
  EXPECT_TRUE(Contains(file.Read(), "# probes: ch1 x10, ch2 x100\n"));
  velmax::CaptureCsvTable table;
  ASSERT_EQ(velmax::ParseCaptureCsv(file.Read(), table), "");
  ASSERT_EQ(table.values.size(), 2u);
  std::vector<float> ch1 = ServedSamples(sim.Port(), reg::kCh1WaveBlock, 1024);
  std::vector<float> ch2 = ServedSamples(sim.Port(), reg::kCh2WaveBlock, 1024);
  float served_max = ch2.empty() ? 0 : ch2[0];
  for (float& v : ch1) v = static_cast<float>(v * 10.0);
  for (float& v : ch2) {
    served_max = std::max(served_max, v);
    v = static_cast<float>(v * 100.0);
  }
  ExpectSameSamples(ch1, table.values[0]);
  ExpectSameSamples(ch2, table.values[1]);
  const auto summary = JsonReader::Parse(result.out);
  ASSERT_TRUE(summary.has_value()) << result.out;
  const JsonValue* measured = summary->Get("measurements");
  ASSERT_TRUE(measured && measured->Get("ch2") && measured->Get("ch2")->Get("max"));
  EXPECT_NEAR(measured->Get("ch2")->Get("max")->number, served_max * 100.0, 1e-3);

  // In the high-side current mode CH1 is the current through the shunt: no factor on it.
  TempFile current("current.csv");
  ASSERT_EQ(RunCliProcess({"--udp", Udp(sim), "capture", "--mode", "高侧电流", "--probe1", "10",
                           "--probe2", "10", "-o", current.Path()})
                .exit_code,
            0);
  EXPECT_TRUE(Contains(current.Read(), "# probes: ch1 x1, ch2 x10\n")) << current.Read();

  // A factor that is none is refused by name before anything is sent.
  const CliResult bad = RunCliProcess({"--udp", Udp(sim), "capture", "--probe1", "x0"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_TRUE(Contains(bad.err, "--probe1")) << bad.err;

  TempFile recording("probed.h5");
  const CliResult recorded = RunCliProcess({"--udp", Udp(sim), "record", "--count", "3",
                                            "--probe2", "10", "-o", recording.Path()});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
  std::string error;
  const auto reader = velmax::RecordingReader::Open(recording.Path(), &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->Settings().ch1_probe, 1.0);
  EXPECT_EQ(reader->Settings().ch2_probe, 10.0);
}
