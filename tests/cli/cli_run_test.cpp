// The tool run in-process: command lines that are refused before anything is sent, with their
// statuses, and whole runs against the scripted serial double.
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "link/Protocol.h"
#include "link/SerialParams.h"
#include "tests/support/CliDoubles.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedSerial.h"
#include "tests/support/TempDir.h"

namespace {

using Strings = std::vector<std::string>;
using Bytes = ScriptedSerial::Bytes;

const proto::Record kBefore{3, 0, 0, 3, 0x01, 0xF4, 0, 7};  // 9600 None ... 433.500, channel 0
const Bytes kWriteCode{0xaa, 0x55, 0x02};

Bytes Cat(Bytes a, const proto::Record& r) {
  a.insert(a.end(), r.begin(), r.end());
  return a;
}

class CliRun : public ::testing::Test {
 protected:
  TempDir dir;
  Ports ports;
  ScriptedSerial serial;
  ManualClock clock;
  std::ostringstream out, err;
  std::string device;

  void SetUp() override {
    clock.RunFree();
    serial.UseClock(&clock);
    Put("Type.ini", "Type=T1,S1\r\nSelType=T1\r\n");
    Put("T1.ini", ProfileText(0));
    Put("S1.ini", ProfileText(1));
    device = dir.path() + "ttyTEST";
    Put("ttyTEST", "");
    ports.Add(3, device);
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + name, std::ios::binary) << bytes;
  }
  int Run(Strings args) {
    args.insert(args.begin(), {"--config-dir", dir.path()});
    out.str("");
    err.str("");
    cli::System s;
    s.ports = &ports;
    s.makeSerial = [this](const PortEnumerator&) { return std::make_unique<Borrowed>(serial); };
    s.clock = &clock;
    s.out = &out;
    s.err = &err;
    return cli::Run(args, s);
  }
  void AnswerIdentity() { serial.AddRule({IdentifyRequest(), IdentityReply("M-1", "V2", "SN3")}); }
  void AnswerSettings(const proto::Record& r, int baudCode = -1) {
    serial.AddRule({SettingsRequest(), SettingsReply(Bytes(r.begin(), r.end())), baudCode});
  }
};

TEST_F(CliRun, RefusalsSendNothing) {
  struct Case {
    Strings args;
    int status;
    const char* message;  // a part of the line on standard error
  } cases[] = {
      {{}, 2, "no command"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"info"}, 2, "no --port"},
      {{"info", "--port", "COM3", "--bogus"}, 2, "unknown option --bogus"},
      {{"info", "--port"}, 2, "--port needs a value"},
      {{"info", "--port", "COM3", "extra"}, 2, "unexpected argument"},
      {{"ports", "--port", "COM3"}, 2, "ports takes no --port"},
      {{"read", "--port", "COM3", "--set", "channel=1"}, 2, "belong to write"},
      {{"write", "--port", "COM3"}, 2, "nothing to write"},
      {{"write", "--port", "COM3", "--set", "channel"}, 2, "KEY=VALUE"},
      {{"write", "--port", "COM3", "--set", "channel=256"}, 2, "channel=256"},
      {{"write", "--port", "COM3", "--set", "volume=3"}, 2, "unknown key volume"},
      {{"write", "--port", "COM3", "--set", "power=4"}, 2, "-1, 2, 5, 8, 11, 14, 17, 20"},
      {{"write", "--port", "COM3", "--from", "nowhere.ini"}, 2, "cannot read nowhere.ini"},
      {{"info", "--port", "COM3", "--baud", "1234"}, 2, "--baud 1234"},
      {{"info", "--port", "COM3", "--parity", "Mark"}, 2, "--parity Mark"},
      {{"info", "--port", "COM3", "--data-bits", "9"}, 2, "--data-bits 9"},
      {{"info", "--port", "COM3", "--stop-bits", "3"}, 2, "--stop-bits 3"},
      {{"info", "--port", "COM3", "--type", "X9"}, 2, "X9.ini"},
      {{"info", "--port", "COM3", "--type", "../T1"}, 2, "not a file name"},
      {{"info", "--port", "COM3", "--profile", "nowhere.ini"}, 2, "nowhere.ini"},
      {{"info", "--port", "COM3", "--type", "T1", "--profile", "T1.ini"}, 2, "not both"},
      {{"info", "--port", "ttyUSB0"}, 2, "give COMn"},
      {{"info", "--port", "COM9"}, 3, "No such device: COM9"},
      {{"info", "--port", "COM3", "--port", "/dev/no-such-tty"}, 3, "No such device: /dev/no-such-tty"},
      {{"info", "--port", "COM3", "--trace", "/no/such/folder/trace"}, 2, "trace file"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    serial.ClearLog();
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("tesmar-cli: "), 0u) << err.str();
    EXPECT_TRUE(out.str().empty());
    EXPECT_TRUE(serial.Log().empty());
  }
  // Without a selected type nor --type, there is no profile to work with.
  Put("Type.ini", "Type=T1\r\n");
  EXPECT_EQ(Run({"info", "--port", "COM3"}), 2);
  EXPECT_NE(err.str().find("selects no module type"), std::string::npos) << err.str();
}

TEST_F(CliRun, HelpAndVersion) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out.str().find("usage: tesmar-cli"), std::string::npos);
  EXPECT_EQ(Run({"info", "--version"}), 0);
  EXPECT_EQ(out.str().rfind("tesmar-cli ", 0), 0u);
}

// A path as a JSON string holds it: a Windows path's backslashes are escaped.
std::string JsonText(const std::string& path) {
  std::string text;
  for (char c : path) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return text;
}

TEST_F(CliRun, InfoAsJsonAndForPeople) {
  AnswerIdentity();
  AnswerSettings(kBefore);
  // The same device named twice is worked on once.
  EXPECT_EQ(Run({"info", "--port", "COM3", "--port", device, "--json"}), 0) << err.str();
  EXPECT_EQ(out.str(),
            "{\"port\":\"COM3\",\"device\":\"" + JsonText(device) +
                "\",\"ok\":true,\"error\":null,\"detail\":null,"
                "\"line\":{\"baud\":9600,\"parity\":\"None\",\"data_bits\":8,\"stop_bits\":1},"
                "\"identity\":{\"model\":\"M-1\",\"version\":\"V2\",\"serial\":\"SN3\"},"
                "\"settings\":{\"baud\":9600,\"parity\":\"None\",\"address\":0,\"air_rate\":9600,"
                "\"freq_mhz\":433.500,\"channel\":0,\"power_dbm\":20}}\n");
  EXPECT_EQ(Run({"info", "--port", "COM3"}), 0);
  EXPECT_EQ(out.str(), "COM3  M-1  SN3  ok version=V2 baud=9600 parity=None address=0 "
                       "air-rate=9600 freq=433.500 channel=0 power=20\n");
  EXPECT_FALSE(serial.IsOpen());
}

TEST_F(CliRun, WriteSucceedsOnlyWhenTheModuleReportsWhatWasWritten) {
  const proto::Record asked{4, 0, 0, 3, 0x01, 0xF4, 9, 7};  // 19200, channel 9
  proto::Record other = asked;
  other[proto::kChannelPos] = 8;
  struct Case {
    const char* name;
    Bytes writeReply;       // the answer to the write request
    proto::Record readBack;  // the settings at 19200 afterwards
    int status;
    const char* shown;
  } cases[] = {
      {"answered and read back", SettingsReply(Bytes(asked.begin(), asked.end())), asked, 0,
       "written and verified: baud 9600->19200, channel 0->9"},
      {"silent, but read back", {}, asked, 0, "written and verified"},
      {"read back differs", SettingsReply(Bytes(asked.begin(), asked.end())), other, 1,
       "write not verified, asked and reported differ: channel 9->8"},
      {"answer differs", SettingsReply(Bytes(other.begin(), other.end())), asked, 1,
       "write not verified, asked and reported differ: channel 9->8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serial.ClearRules();
    serial.ClearLog();
    AnswerIdentity();
    AnswerSettings(kBefore, linecode::kBaud9600);
    AnswerSettings(c.readBack, linecode::kBaud19200);
    if (!c.writeReply.empty()) serial.AddRule({Cat(kWriteCode, asked), c.writeReply});
    EXPECT_EQ(Run({"write", "--port", "COM3", "--set", "baud=19200", "--set", "channel=9"}), c.status);
    EXPECT_NE(out.str().find(c.shown), std::string::npos) << out.str();
    // Identity, settings, the write, the line moved to the module's new rate, the read back.
    const Strings log = serial.LogWithout({"read", "flush"});
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[4], "write 1 aa 55 02 04 00 00 03 01 f4 09 07");
    EXPECT_EQ(log.back(), "close 1");
  }
  // JSON tells the settings before, asked and after.
  EXPECT_EQ(Run({"write", "--port", "COM3", "--set", "baud=19200", "--set", "channel=9", "--json"}), 1);
  EXPECT_NE(out.str().find("\"before\":{\"baud\":9600,"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\"asked\":{\"baud\":19200,"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\"channel\":8,"), std::string::npos) << out.str();
}

TEST_F(CliRun, APortLostInTheMiddleIsClosed) {
  AnswerIdentity();
  AnswerSettings(kBefore);
  serial.PauseAt("write", 3);  // the write request
  int status = -1;
  std::thread run([&] { status = Run({"write", "--port", "COM3", "--set", "channel=9", "--json"}); });
  ASSERT_TRUE(serial.AwaitPaused());
  serial.Unplug();
  serial.Resume();
  run.join();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.str().find("\"error\":\"port lost\""), std::string::npos) << out.str();
  EXPECT_EQ(serial.Log().back(), "close 1");
}

TEST_F(CliRun, APortThatDoesNotOpen) {
  serial.SetOpenResult(-1);
  EXPECT_EQ(Run({"read", "--port", "COM3"}), 3);
  EXPECT_EQ(out.str(), "COM3  -  -  open failed (Cannot open the device: port 1 (refused))\n");
}

TEST_F(CliRun, TheProfileDecidesWhetherToSearch) {
  const int even8N1 = linecode::kParityEven | linecode::kData8;
  serial.AddRule({IdentifyRequest(), IdentityReply("M", "V", "S"), linecode::kBaud4800, even8N1});
  serial.AddRule({SettingsRequest(), SettingsReply({2, 1, 0, 3, 1, 0xF4, 0, 7}), linecode::kBaud4800,
                  even8N1});
  EXPECT_EQ(Run({"read", "--port", "COM3", "--type", "S1", "--fast", "--json"}), 0) << out.str();
  EXPECT_NE(out.str().find("\"line\":{\"baud\":4800,\"parity\":\"Even\""), std::string::npos);
  EXPECT_EQ(serial.Count("line"), 1 + 8);  // the opening's, then 4800 Even is the eighth try

  // A line given on the command line is used as it stands.
  serial.ClearLog();
  EXPECT_EQ(Run({"read", "--port", "COM3", "--type", "S1", "--baud", "9600"}), 1);
  EXPECT_EQ(serial.Count("line"), 1);  // the opening's
  EXPECT_NE(out.str().find("no reply"), std::string::npos);
}

}  // namespace
