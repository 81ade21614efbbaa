// The whole module link in real time: the dialog, the termios serial library and the port list
// against the simulated module on a pseudo-terminal. The module is pulled out with its unplug
// signal in every state of the link; it also sends noise, trickles its replies, and refuses
// writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/TesmarDlg.h"
#include "link/Clock.h"
#include "link/PortListLinux.h"
#include "link/PosixSerial.h"
#include "res/Resource.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/support/FakeUi.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const int kButtons[] = {res::IDC_OPEN, res::IDC_READ_INFO, res::IDC_READ_SETTINGS, res::IDC_WRITE};

std::string Profile(int search) {
  return "Search=" + std::to_string(search) +
         "\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\n"
         "PowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n";
}

// The termios library, with a count of the requests written and the lines set, so that a test
// can pull the module out at a chosen moment.
class CountingSerial : public SerialLibrary {
 public:
  explicit CountingSerial(SerialLibrary& real) : real_(real) {}
  std::atomic<int> writes{0}, lines{0};

  int Open(int port) override { return real_.Open(port); }
  void Close(int port) override { real_.Close(port); }
  int SetLine(int port, int baudCode, int mode) override {
    const int result = real_.SetLine(port, baudCode, mode);
    ++lines;
    return result;
  }
  int Flush(int port, int selector) override { return real_.Flush(port, selector); }
  int Write(int port, const uint8_t* bytes, int count) override {
    const int result = real_.Write(port, bytes, count);
    ++writes;
    return result;
  }
  int Read(int port, uint8_t* buffer, int max) override { return real_.Read(port, buffer, max); }
  int WaitReadable(int port, int ms, const StopFn& stop) override {
    return real_.WaitReadable(port, ms, stop);
  }
  OpenFailure LastOpenFailure(int port) const override { return real_.LastOpenFailure(port); }

 private:
  SerialLibrary& real_;
};

// Whether this process holds a descriptor of the terminal at path.
bool HoldsDescriptorOf(const std::string& path) { return linktest::DescriptorOf(path) >= 0; }

// Public, so that the unplug cases below can bring it into each state.
struct EndToEnd : ::testing::Test {
  TempDir dir;
  FakeUi ui;
  FakeDispatcher dispatcher;
  SystemClock clock;
  std::unique_ptr<PortListLinux> ports;
  std::unique_ptr<PosixSerialLibrary> posix;
  std::unique_ptr<CountingSerial> serial;
  SimProcess sim;
  std::string terminal;  // the module's terminal, while it is plugged in
  std::unique_ptr<CTesmarDlg> dlg;
  bool fullWaits = false;  // the window's default: fast collection

  std::string program = SimProcess::BesideThisProgram("tesmar-simmodule");

  void SetUp() override {
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "the simulated module is not built";
    if (!linktest::Pty().ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  }
  void TearDown() override { dlg.reset(); }

  // Starts the simulated module for the module type F1 (Search=0), S1 (1) or X2 (2), with the
  // given options, and the dialog with that type selected and the module's port chosen. Call it
  // through ASSERT_NO_FATAL_FAILURE: the test cannot go on without it.
  void Begin(const std::string& type, const std::vector<std::string>& options) {
    Put("Type.ini", "Type=F1,S1,X2\r\nSelType=" + type + "\r\n");
    Put("F1.ini", Profile(0));
    Put("S1.ini", Profile(1));
    Put("X2.ini", Profile(2));
    Put("Tesmar.ini", "SerialPortNum=COM1\r\n");
    Put("Company.ini", "");
    const std::string links = dir.path() + "links";
    ASSERT_TRUE(sim.Start(program, dir.path() + type + ".ini", links, "sim", options))
        << "the simulated module did not start";
    terminal = fs::read_symlink(links + "/sim").string();
    PortSources sources;
    sources.ttyClassDir = dir.path() + "no-tty-class";  // the machine's own ports stay out
    sources.linksDir = links;
    ports = std::make_unique<PortListLinux>(sources);
    posix = std::make_unique<PosixSerialLibrary>(*ports);
    serial = std::make_unique<CountingSerial>(*posix);

    ui.SetSorted(res::IDC_DATABITS);
    ui.SetText(res::IDC_OPEN, "打开 (&O)");
    DlgServices s;
    s.ui = &ui;
    s.dispatcher = &dispatcher;
    s.serial = serial.get();
    s.ports = ports.get();
    s.clock = &clock;
    s.exeDir = dir.path();
    s.fullWaits = fullWaits;
    dlg = std::make_unique<CTesmarDlg>(s);
    dlg->InitDialog();
    ASSERT_EQ(Selected(res::IDC_PORT).substr(0, 6), "COM1: ");  // the port with its device
  }

  // Finds the module, reads it, writes it and closes the port, checking what the window shows.
  void ProbeReadWriteAndClose();

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + name, std::ios::binary) << bytes;
  }
  bool Until(const std::function<bool()>& pred,
             std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      dispatcher.Pump();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  std::string Text(int id) { return ui.control(id).text; }
  std::string Selected(int id) { return ui.SelectedText(id); }
  bool Shows(int id, const std::string& text) { return Text(id) == text; }
  bool ButtonsEnabled() {
    return std::all_of(std::begin(kButtons), std::end(kButtons),
                       [this](int id) { return ui.control(id).enabled; });
  }
  // Presses a button and waits until its exchange is over.
  void Press(void (CTesmarDlg::*button)()) {
    (dlg.get()->*button)();
    ASSERT_FALSE(ButtonsEnabled());
    ASSERT_TRUE(Until([this] { return ButtonsEnabled(); }));
  }
  bool Found() { return Until([this] { return Shows(res::IDC_MODULE_STATUS, "找到模块"); }); }
};

void EndToEnd::ProbeReadWriteAndClose() {
  ASSERT_NO_FATAL_FAILURE(Begin("F1", {"--delay", "20"}));
  // Fixed mode: the module is found at the window's 9600 and the port stays open.
  dlg->OnOpenClose();
  ASSERT_TRUE(Found());
  ASSERT_TRUE(Until([this] { return Shows(res::IDC_FREQ, "433.500"); }));
  EXPECT_EQ(ui.textHistory[res::IDC_PORT_STATUS], Strings{"串口已打开"});
  EXPECT_EQ(Text(res::IDC_MODEL), "SIM-MODULE");
  EXPECT_EQ(Text(res::IDC_VERSION), "1.00");
  EXPECT_EQ(Text(res::IDC_SERIALNO), "SN0000000001");
  EXPECT_EQ(Selected(res::IDC_MODULE_BAUD), "9600");
  EXPECT_EQ(Selected(res::IDC_MODULE_PARITY), "None");
  EXPECT_EQ(Text(res::IDC_ADDRESS), "0");
  EXPECT_EQ(Selected(res::IDC_AIR_RATE), "9600");
  EXPECT_EQ(Text(res::IDC_CHANNEL), "0");
  EXPECT_EQ(Selected(res::IDC_POWER), "20");
  ASSERT_TRUE(dlg->portOpen());

  Press(&CTesmarDlg::OnReadInfo);
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "读取成功");
  Press(&CTesmarDlg::OnReadSettings);
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "读取成功");

  // New carrier frequency, channel and serial rate: the module takes them and the line follows.
  ui.SetText(res::IDC_FREQ, "434.250");
  ui.SetText(res::IDC_CHANNEL, "12");
  ui.SelectEntryByText(res::IDC_MODULE_BAUD, "1200");
  Press(&CTesmarDlg::OnWriteSettings);
  EXPECT_EQ(ui.textHistory[res::IDC_MODULE_STATUS].back(), "写入成功");
  EXPECT_EQ(Text(res::IDC_PORT_STATUS), "串口设置成功");
  EXPECT_EQ(dlg->serial().baudCode, 7);
  ui.SetText(res::IDC_FREQ, "0");
  ui.SelectEntryByText(res::IDC_MODULE_BAUD, "9600");
  Press(&CTesmarDlg::OnReadSettings);  // answered only because the line is now at 1200 too
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "读取成功");
  EXPECT_EQ(Text(res::IDC_FREQ), "434.250");
  EXPECT_EQ(Text(res::IDC_CHANNEL), "12");
  EXPECT_EQ(Selected(res::IDC_MODULE_BAUD), "1200");
  EXPECT_EQ(Selected(res::IDC_BAUD), "9600");  // fixed mode leaves the window's line alone

  dlg->OnOpenClose();
  ASSERT_TRUE(Until([this] { return !dlg->workerRunning(); }));
  dispatcher.Pump();
  EXPECT_EQ(Text(res::IDC_PORT_STATUS), "串口已关闭");
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "未插入模块");
  EXPECT_FALSE(HoldsDescriptorOf(terminal));
}

TEST_F(EndToEnd, ProbeReadWriteAndClose) { ProbeReadWriteAndClose(); }

// The protocol's whole waits stay available for a module that needs them.
TEST_F(EndToEnd, ProbeReadWriteAndCloseWithTheFullWaits) {
  fullWaits = true;
  ProbeReadWriteAndClose();
}

// A settings answer without the header's echo, at the line's pace and passed on in bursts 16 ms
// apart as a USB adapter does, is read whole all the same.
TEST_F(EndToEnd, AnswersWithoutEchoInUsbBurstsAreReadWhole) {
  ASSERT_NO_FATAL_FAILURE(
      Begin("F1", {"--no-echo", "--line-time", "--burst", "16", "--channel", "42"}));
  dlg->OnOpenClose();
  ASSERT_TRUE(Found());
  ASSERT_TRUE(Until([this] { return Shows(res::IDC_CHANNEL, "42"); }));
  EXPECT_EQ(Text(res::IDC_SERIALNO), "SN0000000001");
  Press(&CTesmarDlg::OnReadSettings);
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "读取成功");
}

// Line noise, or a module forwarding radio traffic, answers every request: it is no module, and
// a write that nothing answered is no success.
TEST_F(EndToEnd, NoiseNeverFindsAModule) {
  ASSERT_NO_FATAL_FAILURE(Begin("F1", {"--noise", "5"}));
  dlg->OnOpenClose();
  // A probe asks for the identity once (noise answers it) and for the settings twice.
  ASSERT_TRUE(Until([this] { return serial->writes >= 3; }));
  ui.SetText(res::IDC_FREQ, "433.500");
  Press(&CTesmarDlg::OnReadSettings);
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "读取失败");
  Press(&CTesmarDlg::OnWriteSettings);
  // The request went out and nothing read back told: it may have been taken.
  EXPECT_EQ(ui.textHistory[res::IDC_MODULE_STATUS].back(), "可能已写入");
  EXPECT_EQ(Text(res::IDC_PORT_STATUS), "串口设置成功");  // the line follows what was asked
  const Strings module = ui.textHistory[res::IDC_MODULE_STATUS];
  EXPECT_EQ(std::count(module.begin(), module.end(), "找到模块"), 0);
  EXPECT_EQ(Text(res::IDC_MODEL), "");
}

TEST_F(EndToEnd, TrickledRepliesAreReadWhole) {
  ASSERT_NO_FATAL_FAILURE(Begin("F1", {"--trickle", "8", "--channel", "42"}));
  dlg->OnOpenClose();
  ASSERT_TRUE(Found());
  ASSERT_TRUE(Until([this] { return Shows(res::IDC_CHANNEL, "42"); }));
  EXPECT_EQ(Text(res::IDC_MODEL), "SIM-MODULE");
  EXPECT_EQ(Text(res::IDC_SERIALNO), "SN0000000001");
  EXPECT_EQ(Text(res::IDC_FREQ), "433.500");
}

TEST_F(EndToEnd, WriteAnsweredWithOtherValuesFails) {
  ASSERT_NO_FATAL_FAILURE(Begin("F1", {"--delay", "20", "--refuse-writes"}));
  dlg->OnOpenClose();
  ASSERT_TRUE(Found());
  ASSERT_TRUE(Until([this] { return Shows(res::IDC_FREQ, "433.500"); }));
  ui.SetText(res::IDC_CHANNEL, "12");
  ui.SelectEntryByText(res::IDC_MODULE_BAUD, "2400");
  Press(&CTesmarDlg::OnWriteSettings);
  EXPECT_EQ(ui.textHistory[res::IDC_MODULE_STATUS].back(), "写入失败");
  // The window shows what the module reports, and the line stays with the module at 9600.
  EXPECT_EQ(Text(res::IDC_CHANNEL), "0");
  EXPECT_EQ(Selected(res::IDC_MODULE_BAUD), "9600");
  EXPECT_EQ(Text(res::IDC_PORT_STATUS), "串口设置成功");
  Press(&CTesmarDlg::OnReadSettings);
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "读取成功");
}

// ---- The module pulled out in every state -----------------------------------------------------

struct UnplugCase {
  const char* name;
  const char* type;
  std::vector<std::string> options;
  void (*reach)(EndToEnd& t);  // brings the link into the state
};

void PrintTo(const UnplugCase& c, std::ostream* os) { *os << c.name; }

class Unplug : public EndToEnd, public ::testing::WithParamInterface<UnplugCase> {};

// Pulls the module out during the exchange of a button, once its request is on the line.
void DuringButton(EndToEnd& t, void (CTesmarDlg::*button)()) {
  ASSERT_TRUE(t.Found());
  ASSERT_TRUE(t.Until([&t] { return t.Shows(res::IDC_FREQ, "433.500"); }));
  const int before = t.serial->writes;
  (t.dlg.get()->*button)();
  ASSERT_TRUE(t.Until([&t, before] { return t.serial->writes > before; }));
}

const UnplugCase kUnplugCases[] = {
    {"ProbingASilentModule", "F1", {"--rate", "4800"},
     [](EndToEnd& t) { ASSERT_TRUE(t.Until([&t] { return t.serial->writes >= 1; })); }},
    {"Searching", "S1", {"--rate", "38400"},
     [](EndToEnd& t) { ASSERT_TRUE(t.Until([&t] { return t.serial->lines >= 1; })); }},
    {"Watched", "S1", {"--rate", "1200", "--delay", "20"},
     [](EndToEnd& t) { ASSERT_TRUE(t.Found()); }},
    {"HeldAfterFoundInFixedMode", "F1", {"--delay", "20"},
     [](EndToEnd& t) { ASSERT_TRUE(t.Found()); }},
    {"OtherSearchValue", "X2", {}, [](EndToEnd&) {}},
    {"DuringARead", "F1", {"--delay", "600"},
     [](EndToEnd& t) { DuringButton(t, &CTesmarDlg::OnReadSettings); }},
    {"DuringAWrite", "F1", {"--delay", "600"},
     [](EndToEnd& t) { DuringButton(t, &CTesmarDlg::OnWriteSettings); }},
};

TEST_P(Unplug, ClosesThePortAndRefreshesThePortList) {
  const UnplugCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Begin(c.type, c.options));
  dlg->OnOpenClose();
  ASSERT_TRUE(dlg->workerRunning());
  ASSERT_NO_FATAL_FAILURE(c.reach(*this));
  ASSERT_TRUE(HoldsDescriptorOf(terminal));
  ui.log.clear();
  sim.Unplug();

  ASSERT_TRUE(Until([this] { return !dlg->workerRunning(); }));
  ASSERT_TRUE(Until([this] {
    return std::find(ui.log.begin(), ui.log.end(), "1000:reset") != ui.log.end();
  }));
  EXPECT_EQ(Text(res::IDC_PORT_STATUS), "串口已关闭");
  // A write cut short once its request went out may have been taken, and the window says so.
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS),
            std::string(c.name) == "DuringAWrite" ? "可能已写入" : "未插入模块");
  EXPECT_EQ(Text(res::IDC_OPEN), "打开 (&O)");
  EXPECT_TRUE(ButtonsEnabled());
  EXPECT_TRUE(ui.control(res::IDC_PORT).enabled);
  EXPECT_FALSE(ui.control(res::IDC_SEARCH_PROGRESS).visible);
  EXPECT_FALSE(dlg->portOpen());
  EXPECT_FALSE(HoldsDescriptorOf(terminal));
  EXPECT_EQ(ui.EntryCount(res::IDC_PORT), 0);  // the module's port has left the list
}

INSTANTIATE_TEST_SUITE_P(EveryState, Unplug, ::testing::ValuesIn(kUnplugCases),
                         [](const ::testing::TestParamInfo<UnplugCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
