// The tool run in-process: command lines that are refused before anything is sent, with their
// statuses, and whole runs against the scripted serial double.
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "config/Gbk.h"
#include "link/Protocol.h"
#include "link/SerialParams.h"
#include "tests/support/Cjk.h"
#include "tests/support/CliDoubles.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedSerial.h"
#include "tests/support/TempDir.h"
#ifndef _WIN32
#include <sys/stat.h>

#include "tests/support/SchemaCheck.h"
#endif

namespace {

using Strings = std::vector<std::string>;
using Bytes = ScriptedSerial::Bytes;

const proto::Record kBefore{3, 0, 0, 3, 0x01, 0xF4, 0, 7};  // 9600 None ... 433.500, channel 0
const Bytes kWriteCode{0xaa, 0x55, 0x02};

// The lines of a text.
Strings Lines(const std::string& text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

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
  std::string defaultPort;  // the environment's TESMAR_PORT
  std::function<std::unique_ptr<PortWatch>()> makeWatch;
  bool interrupted = false;
  bool errIsTerminal = false, outIsTerminal = false;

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
  int Run(Strings args, std::ostream* to = nullptr) {
    args.insert(args.begin(), {"--config-dir", dir.path()});
    out.str("");
    err.str("");
    cli::System s;
    s.ports = &ports;
    s.makeSerial = [this](const PortEnumerator&) { return std::make_unique<Borrowed>(serial); };
    s.clock = &clock;
    s.out = to != nullptr ? to : &out;
    s.err = &err;
    s.defaultPort = defaultPort;
    s.makePortWatch = makeWatch;
    s.interrupted = [this] { return interrupted; };
    s.errIsTerminal = errIsTerminal;
    s.outIsTerminal = outIsTerminal;
    s.hostName = "bench-7";
    return cli::Run(args, s);
  }
  void AnswerIdentity() { serial.AddRule({IdentifyRequest(), IdentityReply("M-1", "V2", "SN3")}); }
  void AnswerSettings(const proto::Record& r, int baudCode = -1) {
    serial.AddRule({SettingsRequest(), SettingsReply(Bytes(r.begin(), r.end())), baudCode});
  }
};

// Each refusal is one line in English (the test's language), with nothing sent.
TEST_F(CliRun, RefusalsSendNothing) {
  Put("Tesmar.ini", "SerialPortNum=3\r\nModuleChannelNumber=7\r\n");
  Put("blob.bin", std::string("\x7f" "ELF\x02\x01\x01\0\0\0Head\xff", 16));
  struct Case {
    Strings args;
    int status;
    std::string message;  // a part of the line on standard error
  } cases[] = {
      {{}, 2, "no command"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"info"}, 2, "no --port given (nor TESMAR_PORT"},
      {{"info", "--port", "COM3", "--bogus"}, 2, "unknown option --bogus"},
      {{"info", "-p", "COM3", "-x"}, 2, "unknown option -x"},
      {{"info", "--port"}, 2, "--port needs a value"},
      {{"info", "-p"}, 2, "--port needs a value"},
      {{"info", "--port", "COM3", "extra"}, 2, "unexpected argument"},
      {{"ports", "--port", "COM3"}, 2, "ports takes no --port"},
      {{"read", "--port", "COM3", "--set", "channel=1"}, 2, "belong to write"},
      {{"write", "--port", "COM3", "-s", "channel=1", "--save", "x.ini"}, 2, "--save belongs to read"},
      {{"read", "-p", "COM3", "-p", "COM9", "--save", "x.ini"}, 2, "--save takes one port, not 2"},
      {{"write", "--port", "COM3"}, 2, "nothing to write"},
      {{"write", "--port", "COM3", "--set", "channel"}, 2, "KEY=VALUE"},
      {{"write", "--port", "COM3", "--set", "channel=256"}, 2, "channel=256"},
      {{"write", "--port", "COM3", "--set", "volume=3"}, 2, "unknown key volume"},
      {{"write", "--port", "COM3", "--set", "power=4"}, 2, "-1, 2, 5, 8, 11, 14, 17, 20"},
      // The module holds whole kHz: a finer value is refused, with the step named.
      {{"write", "--port", "COM3", "--set", "freq=433.4995"}, 2,
       "freq=433.4995: not accepted; freq takes MHz from 433.000 to 498.535 in steps of 0.001"},
      {{"write", "--port", "COM3", "--from", "nowhere.ini"}, 2,
       "cannot read nowhere.ini (No such file or directory)"},
      {{"info", "--port", "COM3", "--baud", "1234"}, 2, "--baud 1234"},
      {{"info", "--port", "COM3", "--parity", "Mark"}, 2, "--parity Mark"},
      {{"info", "--port", "COM3", "--data-bits", "9"}, 2, "--data-bits 9"},
      {{"info", "--port", "COM3", "--stop-bits", "3"}, 2, "--stop-bits 3"},
      {{"info", "--port", "COM3", "--type", "X9"}, 2, "X9.ini (No such file or directory); the known module types: T1, S1"},
      {{"info", "--port", "COM3", "--type", "../T1"}, 2, "not a file name"},
      {{"info", "--port", "COM3", "--profile", "nowhere.ini"}, 2, "nowhere.ini"},
      // A file that is no profile: nothing could be sent with it.
      {{"info", "--port", "COM3", "--profile", dir.path() + "Tesmar.ini"}, 2,
       "Tesmar.ini is no module profile: it lacks Head, Type, Write, Read"},
      {{"write", "--port", "COM3", "-s", "channel=1", "--profile", dir.path() + "blob.bin"}, 2,
       "blob.bin is no module profile"},
      {{"info", "--port", "COM3", "--type", "T1", "--profile", "T1.ini"}, 2, "not both"},
      {{"info", "--port", "ttyUSB0"}, 2, "give COMn"},
      {{"info", "--port", "COM3", "--trace", "/no/such/folder/trace"}, 2,
       "cannot write the trace file /no/such/folder/trace (No such file or directory)"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    serial.ClearLog();
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("tesmar-cli: "), 0u) << err.str();
    EXPECT_NE(err.str().find("Try 'tesmar-cli --help'."), std::string::npos) << err.str();
    EXPECT_FALSE(HasCjk(err.str())) << err.str();
    EXPECT_TRUE(out.str().empty());
    EXPECT_TRUE(serial.Log().empty());
  }
  // Without a selected type nor --type, there is no profile to work with.
  Put("Type.ini", "Type=T1\r\n");
  EXPECT_EQ(Run({"info", "--port", "COM3"}), 2);
  EXPECT_NE(err.str().find("selects no module type"), std::string::npos) << err.str();
  // The same in Chinese.
  EXPECT_EQ(Run({"info", "--port", "COM3", "--lang", "zh_CN"}), 2);
  EXPECT_NE(err.str().find("未选定模块类型"), std::string::npos) << err.str();
}

// A value of any length is quoted in a message up to a length, then cut with "…": the message
// stays one short line, whatever the argument or the file held.
TEST_F(CliRun, LongValuesAreQuotedShortened) {
  const std::string huge(900 * 1024, '7');
  // Cut after 64 characters (the option's "--" or the port's "COM" among them).
  const std::string shown = std::string(text::kQuotedChars - 3, '7') + "…";
  Put("huge.ini", "ModuleChannelNumber=" + huge + "\r\n");
  const Strings cases[] = {
      {"write", "-p", "COM3", "--set", "channel=" + huge},
      {"write", "-p", "COM3", "--set", huge},
      {"write", "-p", "COM3", "--set", huge + "=1"},
      {"write", "-p", "COM3", "--from", dir.path() + "huge.ini"},
      {"info", "-p", "COM3", "--baud", huge},
      {"info", "-p", "COM3", "--" + huge},
      {"info", "-p", "COM3", huge},
      {"info", "-p", "COM" + huge},
      {"info", "-p", "COM3", "--type", huge + "/"},
      {huge},
  };
  for (const Strings& args : cases) {
    SCOPED_TRACE(args.back().substr(0, 20));
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err.str().find(shown), std::string::npos) << err.str().substr(0, 300);
    EXPECT_LT(err.str().size(), 600u) << err.str().substr(0, 300);
  }
  // Cut on a character's boundary: a Chinese value keeps whole characters.
  std::string chinese;
  for (size_t i = 0; i < text::kQuotedChars + 1; ++i) chinese += "值";
  EXPECT_EQ(text::Quoted(chinese), chinese.substr(0, chinese.size() - 3) + "…");
  EXPECT_EQ(text::Quoted(chinese.substr(3)), chinese.substr(3));
}

// A path that is no file is called what it is; control characters of what the user gave or a
// file holds are written out in the message, never handed to the terminal.
TEST_F(CliRun, MessagesShowWhatTheInputIs) {
  Put("vt.ini", "ModuleChannelNumber=6\v\r\n");
  const std::string folder = dir.path() + "sub";
  std::filesystem::create_directory(folder);
#ifndef _WIN32
  const std::string fifo = dir.path() + "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif
  struct Case {
    Strings args;
    std::string message;
  } cases[] = {
      {{"write", "-p", "COM3", "--from", folder}, "cannot read " + folder + " (a folder, not a file)"},
#ifndef _WIN32
      {{"write", "-p", "COM3", "--from", "/dev/null"}, "cannot read /dev/null (a device, not a file)"},
      {{"write", "-p", "COM3", "--from", fifo}, "cannot read " + fifo + " (a FIFO, not a file)"},
      {{"info", "-p", "COM3", "--profile", fifo},
       "cannot read the module profile " + fifo + " (a FIFO, not a file)"},
#else
      {{"write", "-p", "COM3", "--from", "COM1.ini"}, "cannot read COM1.ini (a device, not a file)"},
      {{"info", "-p", "COM3", "--profile", "NUL"}, "the module profile NUL (a device, not a file)"},
#endif
      {{"write", "-p", "COM3", "-s", "channel=6\r"}, "channel=6\\r: not accepted; channel takes"},
      {{"write", "-p", "COM3", "--from", dir.path() + "vt.ini"}, "ModuleChannelNumber=6\\x0B: not accepted"},
      {{"write", "-p", "COM3", "-s", "ch\x1b[2K\x7f=1"}, "unknown key ch\\x1B[2K\\x7F ("},
      {{"info", "-p", "COM3\r"}, "--port COM3\\r: give COMn"},
      {{"info", "-p", "COM3", "--type", "T\n1"}, "T\\n1.ini ("},
      {{"write", "-p", "COM3", "--lang", "zh_CN", "-s", "\xC2\x9B" "2J=1"}, "未知的设置 \\u009B2J（"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    const std::string said = err.str();
    EXPECT_EQ(said.find_first_of("\r\t\x1b\x7f"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;  // the message, the hint
  }
  // What a module reports is outside text as well.
  serial.AddRule({IdentifyRequest(), IdentityReply("M\r1", "V\x1b", "S\n3")});
  AnswerSettings(kBefore);
  EXPECT_EQ(Run({"info", "-p", "COM3"}), 0);
  EXPECT_EQ(out.str().rfind("COM3  M\\r1  S\\n3  ok version=V\\x1B baud=9600 ", 0), 0u) << out.str();
}

TEST_F(CliRun, HelpAndVersion) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out.str().find("usage: tesmar-cli COMMAND"), std::string::npos);
  const std::string whole = out.str();
  // Each command's own, after the command or before it.
  const struct {
    Strings args;
    const char* usage;
    const char* option;   // one it lists
    const char* foreign;  // one of another command that it leaves out
  } cases[] = {
      {{"write", "--help"}, "usage: tesmar-cli write -p P", "--from FILE", "--save FILE"},
      {{"-h", "read"}, "usage: tesmar-cli read -p P", "--save FILE", "--set KEY=VALUE"},
      {{"ports", "-h"}, "usage: tesmar-cli ports [-j]", "--json", "--port P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.usage);
    EXPECT_EQ(Run(c.args), 0);
    EXPECT_EQ(out.str().rfind(c.usage, 0), 0u) << out.str();
    EXPECT_NE(out.str().find(c.option), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find(c.foreign), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Exit status:"), std::string::npos) << out.str();
    EXPECT_NE(out.str(), whole);
  }
  EXPECT_EQ(Run({"--help", "--lang", "zh_CN"}), 0);
  EXPECT_EQ(out.str().rfind("用法：tesmar-cli 命令", 0), 0u) << out.str();
  EXPECT_EQ(Run({"info", "-V"}), 0);
  EXPECT_EQ(out.str().rfind("tesmar-cli ", 0), 0u);
}

// The list of commands and each writing command's own help give the same choice of -s and
// --from, in both languages.
TEST_F(CliRun, TheCommandListAndACommandsHelpAgreeOnWhatItWrites) {
  const std::regex what(R"(\(?-s KEY=VALUE \.\.\.[^\n]*?--from FILE[\)\]])");
  const auto choice = [&what](const std::string& line) {
    std::smatch m;
    return std::regex_search(line, m, what) ? m.str() : std::string("(none in: " + line + ")");
  };
  const auto lineOf = [](const std::string& text, const std::string& start) {
    const size_t at = text.find(start);
    if (at == std::string::npos) return std::string();
    return text.substr(at, text.find('\n', at) - at);
  };
  for (const char* lang : {"en", "zh_CN"}) {
    ASSERT_EQ(Run({"--help", "--lang", lang}), 0);
    const std::string list = out.str();
    for (const char* command : {"write", "station"}) {
      SCOPED_TRACE(std::string(lang) + " " + command);
      ASSERT_EQ(Run({command, "--help", "--lang", lang}), 0);
      const std::string listed = lineOf(list, std::string("  ") + command + " ");
      const std::string own = lineOf(out.str(), std::string("tesmar-cli ") + command + " ");
      EXPECT_EQ(choice(listed), choice(own)) << list << "\n" << out.str();
    }
  }
}

// -p and -j stand for --port and --json; without --port the environment's TESMAR_PORT is the
// port, and --port goes before it.
TEST_F(CliRun, ShortOptionsAndTheDefaultPort) {
  AnswerIdentity();
  AnswerSettings(kBefore);
  ASSERT_EQ(Run({"info", "--port", "COM3", "--json"}), 0) << err.str();
  const std::string expected = out.str();
  ASSERT_EQ(Run({"info", "-p", "COM3", "-j"}), 0) << err.str();
  EXPECT_EQ(out.str(), expected);
  ASSERT_EQ(Run({"info", "-pCOM3", "-j"}), 0) << err.str();
  EXPECT_EQ(out.str(), expected);
  defaultPort = "COM3";
  ASSERT_EQ(Run({"info", "-j"}), 0) << err.str();
  EXPECT_EQ(out.str(), expected);
  EXPECT_EQ(Run({"info", "-j", "-p", "COM7"}), 3);
  EXPECT_NE(out.str().find("\"port\":\"COM7\""), std::string::npos) << out.str();
  EXPECT_EQ(Run({"ports"}), 0) << err.str();  // it takes no port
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
       "written and verified (before->after): baud 9600->19200, channel 0->9"},
      {"silent, but read back", {}, asked, 0, "written and verified"},
      {"read back differs", SettingsReply(Bytes(asked.begin(), asked.end())), other, 1,
       "write not verified, asked and reported differ (asked->reported): channel 9->8; the write request went "
       "out: the module may already hold the new settings"},
      {"answer differs", SettingsReply(Bytes(other.begin(), other.end())), asked, 1,
       "write not verified, asked and reported differ (asked->reported): channel 9->8; the write request went "
       "out: the module may already hold the new settings"},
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

// A module whose settings reply carries codes outside the tables gave no settings: nothing is
// built from them, and no write goes out.
TEST_F(CliRun, NoWriteIsBuiltFromCodesOutsideTheTables) {
  for (const proto::Record& odd : {proto::Record{7, 0, 0, 3, 0x01, 0xF4, 0, 7},
                                   proto::Record{3, 5, 0, 3, 0x01, 0xF4, 0, 7},
                                   proto::Record{3, 0, 0, 9, 0x01, 0xF4, 0, 7},
                                   proto::Record{3, 0, 0, 3, 0x01, 0xF4, 0, 30}}) {
    serial.ClearRules();
    serial.ClearLog();
    AnswerIdentity();
    AnswerSettings(odd);
    EXPECT_EQ(Run({"write", "--port", "COM3", "--set", "channel=9"}), 1);
    EXPECT_NE(out.str().find("short reply"), std::string::npos) << out.str();
    for (const std::string& entry : serial.Log()) EXPECT_EQ(entry.find("write 1 aa 55 02"), std::string::npos) << entry;
  }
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

// Every port given gets its one result, in the order given, whether or not it is there.
TEST_F(CliRun, EveryPortAskedForGetsARecord) {
  AnswerIdentity();
  AnswerSettings(kBefore);
  const std::string gone = dir.path() + "no-such-tty";
  EXPECT_EQ(Run({"info", "-p", "COM9", "-p", "COM3", "-p", gone, "-p", "com9", "--json"}), 3);
  const Strings lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 3u) << out.str();
  EXPECT_EQ(lines[0].rfind("{\"port\":\"COM9\",\"device\":null,\"ok\":false,\"error\":\"not-found\","
                           "\"detail\":\"No such device: COM9\",\"line\":null,", 0), 0u) << lines[0];
  EXPECT_NE(lines[1].find("\"port\":\"COM3\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\"ok\":true"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("\"ok\":false,\"error\":\"not-found\""), std::string::npos) << lines[2];
  EXPECT_EQ(serial.Count("open"), 1);  // only COM3 was opened
  // For people, one line each as well.
  EXPECT_EQ(Run({"info", "-p", "COM9", "-p", "COM3"}), 3);
  EXPECT_EQ(Lines(out.str()).size(), 2u) << out.str();
  EXPECT_NE(out.str().find("COM9  -    -    not found (No such device: COM9)"), std::string::npos)
      << out.str();
}

// A device beyond the list's 255 ports is never dropped without a word: ports and "all" name it
// in a warning and, with --json, in a record with its code; "all" ends with status 3.
TEST_F(CliRun, ADeviceThatTheListLeftOutIsNamed) {
  const std::string left = "/dev/ttyS300";  // never opened
  ports.LeaveOut(left);
  AnswerIdentity();
  AnswerSettings(kBefore);
  const std::string detail =
      left + " left out: the port list holds at most 255 ports; give the device with --port to "
             "work on it";
  const std::string leftResult = "{\"port\":\"" + left + "\",\"device\":\"" + left +
                                 "\",\"ok\":false,\"error\":\"too-many-ports\",\"detail\":\"" +
                                 detail + "\",\"line\":null,\"identity\":null,";
  struct Case {
    Strings args;
    int status;
    Strings lines;  // each starts the line of standard output at its place
  } cases[] = {
      {{"ports"}, 0, {"COM3  " + device}},
      {{"ports", "-j"}, 0,
       {"{\"port\":\"COM3\",",
        "{\"port\":null,\"device\":\"" + left + "\",\"by_id\":null,\"by_path\":null,\"maker\":null,"
        "\"product\":null,\"description\":null,\"error\":\"too-many-ports\",\"detail\":\"" +
            detail + "\"}"}},
      {{"info", "-p", "all"}, 3, {"COM3  M-1  SN3  ok"}},
      {{"info", "-p", "all", "-j"}, 3, {"{\"port\":\"COM3\",", leftResult + "\"settings\":null}"}},
      {{"write", "-p", "all", "-s", "channel=0", "-j"}, 3,
       {"{\"port\":\"COM3\",", leftResult + "\"before\":null,\"asked\":null,\"after\":null}"}},
  };
  std::string records;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    serial.ClearLog();
    EXPECT_EQ(Run(c.args), c.status) << err.str();
    const Strings lines = Lines(out.str());
    ASSERT_EQ(lines.size(), c.lines.size()) << out.str();
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
    EXPECT_EQ(err.str(), "tesmar-cli: " + detail + "\n");
    EXPECT_LE(serial.Count("open"), 1);  // COM3 alone
    if (c.args.back() == "-j") records += out.str();
  }
  // A run on ports given by name says nothing of the list's room.
  EXPECT_EQ(Run({"info", "-p", "COM3"}), 0);
  EXPECT_EQ(err.str(), "");
#ifndef _WIN32
  EXPECT_TRUE(MatchesSchema(records));
#endif
}

// A stream that takes nothing, as standard output on a full disk.
class FullBuffer : public std::streambuf {
 protected:
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// A report that is lost fails the run, with a message; what was done to the module stands.
TEST_F(CliRun, AReportThatCannotBeWrittenFailsTheRun) {
  const proto::Record asked{3, 0, 0, 3, 0x01, 0xF4, 9, 7};
  AnswerIdentity();
  AnswerSettings(kBefore);
  serial.AddRule({Cat(kWriteCode, asked), SettingsReply(Bytes(asked.begin(), asked.end()))});
  FullBuffer full;
  std::ostream lost(&full);
  EXPECT_EQ(Run({"write", "-p", "COM3", "-s", "channel=9", "--json"}, &lost), 4);
  EXPECT_NE(err.str().find("tesmar-cli: the report could not be written to standard output ("),
            std::string::npos) << err.str();
  EXPECT_EQ(serial.Count("write"), 4);  // identify, settings, the write, the read back
  lost.clear();
  EXPECT_EQ(Run({"--help"}, &lost), 4);
  lost.clear();
  EXPECT_EQ(Run({"ports", "-j"}, &lost), 4);
}

// A port watch whose every wait is the next step of a script (a change of the port list); once
// the script is over, the run is interrupted.
class ScriptedWatch : public PortWatch {
 public:
  ScriptedWatch(std::vector<std::function<void()>> steps, bool& interrupted)
      : steps_(std::move(steps)), interrupted_(interrupted) {}
  bool ok() const override { return true; }
  intptr_t WaitHandle() const override { return -1; }
  bool Wait(int) override {
    if (next_ == steps_.size()) {
      interrupted_ = true;
      return false;
    }
    steps_[next_++]();
    pending_ = true;
    return true;
  }
  std::vector<Change> TakeChanges() override {
    if (!pending_) return {};
    pending_ = false;
    return {{Change::Kind::Changed, ""}};
  }
  void Wake() override {}

 private:
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  bool pending_ = false;
  bool& interrupted_;
};

// ports --watch names a device beyond the list's room as ports does (a warning, and a record
// with --json), once when it is first left out, not at every change.
TEST_F(CliRun, PortsWatchNamesTheDevicesThatTheListLeavesOut) {
  ports.LeaveOut("/dev/ttyS300");
  const std::vector<std::function<void()>> steps = {
      [this] { ports.LeaveOut("/dev/ttyS301"); },
      [this] { ports.Add(5, "/dev/ttyUSB1"); },
  };
  const std::string detail = " left out: the port list holds at most 255 ports; give the device "
                             "with --port to work on it";
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    interrupted = false;
    makeWatch = [&] { return std::make_unique<ScriptedWatch>(steps, interrupted); };
    Strings args = {"ports", "--watch"};
    if (json) args.push_back("-j");
    ASSERT_EQ(Run(args), 0) << err.str();
    ports.Remove(5);
    EXPECT_EQ(err.str(), "tesmar-cli: /dev/ttyS300" + detail + "\ntesmar-cli: /dev/ttyS301" + detail + "\n");
    const Strings lines = Lines(out.str());
    if (!json) {
      EXPECT_EQ(lines, (Strings{"  COM3  " + device + "  -  -", "+ COM5  /dev/ttyUSB1  -  -"}));
      continue;
    }
    ASSERT_EQ(lines.size(), 4u) << out.str();
    EXPECT_EQ(lines[1].rfind("{\"port\":null,\"device\":\"/dev/ttyS300\"", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("{\"port\":null,\"device\":\"/dev/ttyS301\"", 0), 0u) << lines[2];
#ifndef _WIN32
    EXPECT_TRUE(MatchesSchema(out.str()));
#endif
  }
}

// ports --watch: the ports there are, then each that comes or goes, until interrupted; a name
// that leads elsewhere went and came; a change that leaves the list as it was prints nothing.
TEST_F(CliRun, PortsWatchPrintsThePortsThatComeAndGo) {
  const std::vector<std::function<void()>> steps = {
      [this] { ports.Add(5, "/dev/ttyUSB1"); ports.Add(12, "/dev/ttyUSB2"); },
      [] {},
      [this] { ports.Remove(3); },
      [this] { ports.Add(5, "/dev/ttyUSB7"); },
  };
  makeWatch = [&] { return std::make_unique<ScriptedWatch>(steps, interrupted); };
  ASSERT_EQ(Run({"ports", "--watch"}), 0) << err.str();
  EXPECT_EQ(Lines(out.str()),
            (Strings{"  COM3  " + device + "  -  -", "+ COM5  /dev/ttyUSB1  -  -",
                     "+ COM12  /dev/ttyUSB2  -  -", "- COM3  " + device + "  -  -",
                     "- COM5  /dev/ttyUSB1  -  -", "+ COM5  /dev/ttyUSB7  -  -"}));
  EXPECT_EQ(err.str(), "");

  ports.Remove(5);
  ports.Remove(12);
  ports.Add(3, device);
  interrupted = false;
  ASSERT_EQ(Run({"ports", "--watch", "-j"}), 0) << err.str();
  const Strings records = Lines(out.str());
  ASSERT_EQ(records.size(), 6u);
  // (The device's path stands escaped: Windows' has backslashes.)
  EXPECT_EQ(records[0].rfind("{\"event\":\"present\",\"port\":\"COM3\",\"device\":\"", 0), 0u);
  EXPECT_NE(records[0].find("ttyTEST\",\"by_id\":null,\"by_path\":null,\"maker\":null,"
                            "\"product\":null,\"description\":null}"),
            std::string::npos)
      << records[0];
  EXPECT_EQ(records[3].rfind("{\"event\":\"removed\",\"port\":\"COM3\"", 0), 0u) << records[3];
#ifndef _WIN32
  EXPECT_TRUE(MatchesSchema(out.str()));
#endif

  // A reader that went ends the watch; a watch that cannot be had, or --watch elsewhere, is refused.
  interrupted = false;
  FullBuffer full;
  std::ostream lost(&full);
  EXPECT_EQ(Run({"ports", "--watch"}, &lost), 4);
  struct Broken : ScriptedWatch {
    using ScriptedWatch::ScriptedWatch;
    bool ok() const override { return false; }
    std::string why() const override { return "no inotify"; }
  };
  makeWatch = [&] { return std::make_unique<Broken>(steps, interrupted); };
  EXPECT_EQ(Run({"ports", "--watch"}), 3);
  EXPECT_EQ(err.str(), "tesmar-cli: cannot watch the serial ports for changes (no inotify)\n");
  EXPECT_EQ(Run({"info", "-p", "COM3", "--watch"}), 2);
  EXPECT_NE(err.str().find("--watch belongs to ports"), std::string::npos) << err.str();
}

// A port lost in the middle of a write is closed. A write request that went out shows as "asked";
// the text then says that the module may hold the new settings (report_test has the text).
TEST_F(CliRun, APortLostInTheMiddleIsClosedAndAskedSaysWhetherTheWriteWentOut) {
  struct Case {
    const char* name;
    int pausedWrite;  // the port is lost before this write of the run goes out
    bool wentOut;
  } cases[] = {
      {"lost before the write request", 3, false},
      {"lost after the write request, before the read back", 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serial.PlugIn();
    AnswerIdentity();
    AnswerSettings(kBefore);
    serial.PauseAt("write", c.pausedWrite);
    int status = -1;
    std::thread run([&] { status = Run({"write", "-p", "COM3", "-s", "channel=9", "--json"}); });
    ASSERT_TRUE(serial.AwaitPaused());
    serial.Unplug();
    serial.Resume();
    run.join();
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.str().find("\"error\":\"port-lost\""), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("\"asked\":null") == std::string::npos, c.wentOut) << out.str();
    EXPECT_EQ(serial.Log().back(), "close 1");
  }
}

// No reply: the text says what to try, and so does the JSON's detail, in English.
TEST_F(CliRun, NoReplySaysWhatToTry) {
  EXPECT_EQ(Run({"read", "-p", "COM3"}), 1);
  EXPECT_NE(out.str().find("no reply (nothing answered at 9600 8N1: try other line settings "
                           "(--baud, --parity), or 'tesmar-cli search' to find them)"),
            std::string::npos) << out.str();
  EXPECT_EQ(Run({"read", "-p", "COM3", "--json", "--lang", "zh_CN"}), 1);
  EXPECT_NE(out.str().find("\"error\":\"no-reply\",\"detail\":\"nothing answered at 9600 8N1: "),
            std::string::npos) << out.str();
  EXPECT_EQ(Run({"search", "-p", "COM3", "--lang", "zh_CN"}), 1);
  // How long the search took, in the clock's time: the two rounds' waits.
  EXPECT_NE(out.str().find("无应答（用 "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(" 秒试过所有串口速率和校验位：请检查模块的电源、接线和模块类型）"),
            std::string::npos) << out.str();
}

// read --save keeps a module's settings in a file that write --from gives another module: the
// module keys of the saved settings file, in code page 936, lines of the file's own kept.
TEST_F(CliRun, SaveThenFromCopiesAModulesSettings) {
  const proto::Record golden{4, 2, 17, 1, 0x06, 0x1F, 12, 5};  // 19200 Odd, 434.567 MHz, 14 dBm
  AnswerSettings(golden);
  const std::string file = dir.path() + "golden.ini";
  Put("golden.ini", "SerialPortNum=3\r\nModuleChannelNumber=99\r\n; 注释\r\n");
  ASSERT_EQ(Run({"read", "-p", "COM3", "--save", file}), 0) << err.str();
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "SerialPortNum=3\r\n; 注释\r\n"
                   "ModuleBaud=19200\r\nModuleParity=Odd\r\nModuleSpeed=2400\r\n"
                   "ModuleChannelNumber=12\r\nModuleCarrierFrequency=434.567\r\n"
                   "ModuleAddress=17\r\nModuleTxPower=14\r\n");

  // Another module takes them all.
  serial.ClearRules();
  serial.ClearLog();
  AnswerIdentity();
  AnswerSettings(kBefore, linecode::kBaud9600);
  AnswerSettings(golden, linecode::kBaud19200);
  EXPECT_EQ(Run({"write", "-p", "COM3", "--from", file}), 0) << out.str() << err.str();
  const Strings log = serial.LogWithout({"read", "flush"});
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[4], "write 1 aa 55 02 04 02 11 01 06 1f 0c 05");

  // A failed read writes no file; a file that cannot be written fails the run.
  serial.ClearRules();
  EXPECT_EQ(Run({"read", "-p", "COM3", "--save", dir.path() + "none.ini"}), 1);
  EXPECT_NE(err.str().find("none.ini not written: the module's settings were not read"),
            std::string::npos) << err.str();
  EXPECT_FALSE(std::ifstream(dir.path() + "none.ini").good());
  AnswerSettings(golden);
  EXPECT_EQ(Run({"read", "-p", "COM3", "--save", dir.path() + "no/such/folder.ini"}), 4);
  EXPECT_NE(err.str().find("folder.ini could not be written ("), std::string::npos) << err.str();
}

// --save replaces only what cp would replace without -f: a symbolic link, which a save would
// turn into a file, and a read-only file are refused before anything is sent, unless --force
// says so; what is no file is refused always. A failure names the file of the step that failed.
TEST_F(CliRun, SaveRefusesALinkAndAReadOnlyFileWithoutForce) {
  const proto::Record golden{4, 2, 17, 1, 0x06, 0x1F, 12, 5};
  const std::string mine = "mine\r\n";
  struct Row {
    const char* what;
    std::function<std::string()> prepare;  // makes what stands there, gives its path
    bool force;
    int status;
    std::string message;  // a part of standard error; empty: none
    bool replaced;        // the path then names a saved file (no link), which kept "mine"
  };
  const auto readOnly = [this, mine] {
    Put("ro.ini", mine);
    const std::string path = dir.path() + "ro.ini";
    EXPECT_EQ(chmod(path.c_str(), 0444), 0);
    return path;
  };
  std::vector<Row> rows = {
      {"a read-only file", readOnly, false, 2,
       "ro.ini not written: it is read-only, and --save does not replace it (--force does)", false},
      {"a read-only file with --force", readOnly, true, 0, "", true},
  };
#ifndef _WIN32
  const auto link = [this, mine] {
    Put("target.ini", mine);
    const std::string path = dir.path() + "link.ini";
    EXPECT_EQ(symlink((dir.path() + "target.ini").c_str(), path.c_str()), 0);
    return path;
  };
  rows.push_back({"a symbolic link", link, false, 2,
                  "link.ini not written: it is a symbolic link, which --save does not replace "
                  "with a file (--force does)", false});
  rows.push_back({"a symbolic link with --force", link, true, 0, "", true});
  rows.push_back({"a FIFO, even with --force", [this] {
                    const std::string path = dir.path() + "fifo.ini";
                    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
                    return path;
                  }, true, 2, "fifo.ini not written: it is no regular file", false});
  // A file of the kernel's: read-only; and its folder takes no new file, which is told with the
  // temporary file that could not be made.
  if (access("/proc/version", R_OK) == 0) {
    const auto proc = [] { return std::string("/proc/version"); };
    rows.push_back({"/proc/version", proc, false, 2, "/proc/version not written: it is read-only",
                    false});
    rows.push_back({"/proc/version with --force", proc, true, 4,
                    "/proc/version could not be written (/proc/.version.saving: ", false});
  }
#endif
  namespace fs = std::filesystem;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string path = row.prepare();
    const bool ours = path.rfind(dir.path(), 0) == 0;
    serial.ClearRules();
    serial.ClearLog();
    AnswerIdentity();
    AnswerSettings(golden);
    Strings args = {"read", "-p", "COM3", "--save", path};
    if (row.force) args.push_back("--force");
    EXPECT_EQ(Run(args), row.status) << err.str();
    if (!row.message.empty()) {
      EXPECT_NE(err.str().find(row.message), std::string::npos) << err.str();
    }
    if (row.status == 2) {
      EXPECT_TRUE(serial.LogWithout({}).empty()) << "something was sent";
    }
    std::error_code ec;
    if (ours && fs::is_regular_file(path)) {  // through a link, its target
      std::ifstream in(path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (row.replaced) {
        EXPECT_EQ(bytes.rfind(mine + "ModuleBaud=19200\r\n", 0), 0u) << bytes;
        EXPECT_FALSE(fs::is_symlink(path));
      } else {
        EXPECT_EQ(bytes, mine);
      }
    }
    if (ours) {
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove(path, ec);
    }
  }
  EXPECT_EQ(Run({"read", "-p", "COM3", "--force"}), 2);
  EXPECT_NE(err.str().find("--force goes with --save"), std::string::npos) << err.str();
}

// The station's tally is drawn in place only when standard output and standard error are both
// the terminal: with standard output going elsewhere (a pipe to tee, which writes to the same
// terminal) nothing is drawn over what the other writes.
TEST_F(CliRun, StationTallyOnlyWhenBothStreamsAreTheTerminal) {
  interrupted = true;  // the station stops at once, after showing its port
  const struct {
    bool err, out, drawn;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.err) + std::to_string(c.out));
    errIsTerminal = c.err;
    outIsTerminal = c.out;
    EXPECT_EQ(Run({"station", "-p", "COM3", "-s", "channel=5", "--journal", ":memory:"}), 0);
    EXPECT_EQ(err.str().find("\033[") != std::string::npos, c.drawn) << err.str();
    EXPECT_NE(err.str().find("station: 0 programmed, 0 already set, 0 failed in "),
              std::string::npos) << err.str();
  }
}

// A journal that cannot be opened stops the station before any port is opened, with its own
// status; the station's options belong to it alone.
TEST_F(CliRun, StationNeedsItsJournal) {
  EXPECT_EQ(Run({"station", "-p", "COM3", "-s", "channel=5", "--journal",
                 dir.path() + "Type.ini/journal.sqlite"}), 5);
  EXPECT_NE(err.str().find("journal"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(dir.path() + "Type.ini"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("the station did not start"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
  for (const char* option : {"--refuse-repeats", "--again"}) {
    EXPECT_EQ(Run({"write", "-p", "COM3", "-s", "channel=5", option}), 2);
    EXPECT_NE(err.str().find(std::string(option) + " belongs to station"), std::string::npos);
  }
  EXPECT_EQ(Run({"info", "-p", "COM3", "--journal", "x.sqlite"}), 2);
}

#ifndef _WIN32
// Every kind of record that --json writes matches the published schema (the end-to-end tests
// check theirs too: the production line, a port lost, an interrupt, a busy port).
TEST_F(CliRun, EveryRecordKindMatchesTheSchema) {
  const proto::Record asked{3, 0, 0, 3, 0x01, 0xF4, 9, 7};
  proto::Record other = asked;
  other[proto::kChannelPos] = 8;
  const proto::Record odd{7, 5, 0, 9, 0xFF, 0xFF, 0, 30};  // codes outside every table
  std::string records;
  auto add = [&](Strings args, int status) {
    args.push_back("--json");
    EXPECT_EQ(Run(args), status) << out.str() << err.str();
    records += out.str();
  };
  add({"ports"}, 0);
  AnswerIdentity();
  AnswerSettings(kBefore);
  add({"info", "-p", "COM3"}, 0);
  add({"search", "-p", "COM3"}, 0);
  serial.AddRule({Cat(kWriteCode, asked), SettingsReply(Bytes(asked.begin(), asked.end()))});
  add({"write", "-p", "COM3", "-s", "channel=9"}, 1);  // read back: channel 0
  serial.ClearRules();
  AnswerSettings(odd);
  add({"read", "-p", "COM3"}, 1);  // no settings reply: noise that carries the tag
  serial.ClearRules();
  AnswerIdentity();
  AnswerSettings(kBefore);
  serial.AddRule({Cat(kWriteCode, asked), SettingsReply(Bytes(other.begin(), other.end()))});
  add({"write", "-p", "COM3", "-s", "channel=9"}, 1);  // not verified
  serial.ClearRules();
  add({"read", "-p", "COM3", "-p", "COM9"}, 3);  // no reply; not found
  serial.AddRule({SettingsRequest(), {0xaa, 0x55, 0x03, 0x01}});
  add({"read", "-p", "COM3"}, 1);  // short reply
  serial.SetLineResult(-1);
  add({"read", "-p", "COM3"}, 3);  // line not set
  serial.SetLineResult(0);
  SerialLibrary::Access rights{true, "root", "dialout", false, 'c', 0660};
  serial.SetOpenFailure({SerialLibrary::OpenError::Permission, device, rights, "Permission denied"});
  add({"info", "-p", "COM3"}, 3);
  serial.SetOpenFailure({SerialLibrary::OpenError::Busy, device});
  add({"write", "-p", "COM3", "-s", "channel=9"}, 3);
  serial.SetOpenResult(-1);
  serial.SetOpenFailure({SerialLibrary::OpenError::Other, device, {}, "I/O error"});
  add({"search", "-p", "COM3"}, 3);
  EXPECT_TRUE(MatchesSchema(records));
  // And a record that breaks the schema is caught.
  EXPECT_FALSE(MatchesSchema("{\"port\":\"COM3\",\"device\":null,\"ok\":true,\"error\":\"busy\","
                             "\"detail\":null,\"line\":null,\"identity\":null,\"settings\":null}\n"));
}
#endif

}  // namespace
