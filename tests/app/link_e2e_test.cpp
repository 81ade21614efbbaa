// The whole module link in real time: the dialog, the termios serial library and the port list
// against the simulated module on a pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "app/TesmarDlg.h"
#include "link/Clock.h"
#include "link/PortListLinux.h"
#include "link/PosixSerial.h"
#include "res/Resource.h"
#include "tests/support/FakeUi.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace {

using Strings = std::vector<std::string>;

std::string Profile(int search) {
  return "Search=" + std::to_string(search) +
         "\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\n"
         "PowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n";
}

class EndToEnd : public ::testing::Test {
 protected:
  TempDir dir;
  FakeUi ui;
  FakeDispatcher dispatcher;
  SystemClock clock;
  std::unique_ptr<PortListLinux> ports;
  std::unique_ptr<PosixSerialLibrary> serial;
  SimProcess sim;
  std::unique_ptr<CTesmarDlg> dlg;

  void SetUp() override {
    const std::string program = SimProcess::BesideThisProgram("tesmar-simmodule");
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "the simulated module is not built";
    Put("Type.ini", "Type=F1,S1\r\nSelType=F1\r\n");
    Put("F1.ini", Profile(0));
    Put("S1.ini", Profile(1));
    Put("Tesmar.ini", "SerialPortNum=COM1\r\n");
    Put("Company.ini", "");
    const std::string links = dir.path() + "links";
    if (!sim.Start(program, dir.path() + "F1.ini", links, "sim", {"--delay", "20"})) {
      GTEST_SKIP() << "no pseudo-terminal for the simulated module";
    }
    PortSources sources;
    sources.ttyClassDir = dir.path() + "no-tty-class";  // the machine's own ports stay out
    sources.linksDir = links;
    ports = std::make_unique<PortListLinux>(sources);
    serial = std::make_unique<PosixSerialLibrary>(*ports);

    ui.SetSorted(res::IDC_DATABITS);
    ui.SetText(res::IDC_OPEN, "打开");
    DlgServices s;
    s.ui = &ui;
    s.dispatcher = &dispatcher;
    s.serial = serial.get();
    s.ports = ports.get();
    s.clock = &clock;
    s.exeDir = dir.path();
    dlg = std::make_unique<CTesmarDlg>(s);
    dlg->InitDialog();
  }
  void TearDown() override { dlg.reset(); }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + name, std::ios::binary) << bytes;
  }
  bool Until(const std::function<bool()>& pred,
             std::chrono::seconds timeout = std::chrono::seconds(20)) {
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
};

TEST_F(EndToEnd, ProbeReadWriteCloseThenLoseThePortWhileWatched) {
  ASSERT_EQ(Selected(res::IDC_PORT), "COM1");

  // Fixed mode: the module is found at the window's 9600 and the port stays open.
  dlg->OnOpenClose();
  ASSERT_TRUE(Until([&] { return !dlg->workerRunning(); }));
  dispatcher.Pump();
  EXPECT_EQ(ui.textHistory[res::IDC_PORT_STATUS], Strings{"串口已打开"});
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "找到模块");
  EXPECT_EQ(Text(res::IDC_MODEL), "SIM-MODULE");
  EXPECT_EQ(Text(res::IDC_VERSION), "1.00");
  EXPECT_EQ(Text(res::IDC_SERIALNO), "SN0000000001");
  EXPECT_EQ(Selected(res::IDC_MODULE_BAUD), "9600");
  EXPECT_EQ(Selected(res::IDC_MODULE_PARITY), "None");
  EXPECT_EQ(Text(res::IDC_ADDRESS), "0");
  EXPECT_EQ(Selected(res::IDC_AIR_RATE), "9600");
  EXPECT_EQ(Text(res::IDC_FREQ), "433.500");
  EXPECT_EQ(Text(res::IDC_CHANNEL), "0");
  EXPECT_EQ(Selected(res::IDC_POWER), "20");
  ASSERT_TRUE(dlg->portOpen());

  dlg->OnReadInfo();
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "读取成功");
  dlg->OnReadSettings();
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "读取成功");

  // New carrier frequency and serial rate: the module takes them and the line follows.
  ui.SetText(res::IDC_FREQ, "434.250");
  ui.SetText(res::IDC_CHANNEL, "12");
  ui.SelectEntryByText(res::IDC_MODULE_BAUD, "1200");
  EXPECT_EQ(dlg->WriteSettings(), 1);
  EXPECT_EQ(Text(res::IDC_PORT_STATUS), "串口设置成功");
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "写入成功");
  EXPECT_EQ(dlg->serial().baudCode, 7);
  ui.SetText(res::IDC_FREQ, "0");
  ui.SelectEntryByText(res::IDC_MODULE_BAUD, "9600");
  dlg->OnReadSettings();  // answered only because the line is now at 1200 too
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "读取成功");
  EXPECT_EQ(Text(res::IDC_FREQ), "434.250");
  EXPECT_EQ(Text(res::IDC_CHANNEL), "12");
  EXPECT_EQ(Selected(res::IDC_MODULE_BAUD), "1200");
  EXPECT_EQ(Selected(res::IDC_BAUD), "9600");  // fixed mode leaves the window's line alone

  dlg->OnOpenClose();
  EXPECT_EQ(Text(res::IDC_PORT_STATUS), "串口已关闭");
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "未插入模块");

  // Search mode finds the module at its new rate, watches, and sees it pulled out.
  Put("Type.ini", "Type=F1,S1\r\nSelType=S1\r\n");
  ui.SetText(res::IDC_FREQ, "0");
  dlg->OnOpenClose();
  EXPECT_FALSE(ui.control(res::IDC_PORT).enabled);
  // Both exchanges answered: the worker goes on to watch the port.
  ASSERT_TRUE(Until([&] { return Text(res::IDC_FREQ) == "434.250"; }));
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "找到模块");
  EXPECT_EQ(Selected(res::IDC_BAUD), "1200");
  ui.log.clear();
  sim.Unplug();
  ASSERT_TRUE(Until([&] { return !dlg->workerRunning(); }));
  // The port list is refreshed, and the module's port has left it.
  ASSERT_TRUE(
      Until([&] { return std::find(ui.log.begin(), ui.log.end(), "1000:reset") != ui.log.end(); }));
  EXPECT_EQ(ui.EntryCount(res::IDC_PORT), 0);
  EXPECT_EQ(Text(res::IDC_PORT_STATUS), "串口已关闭");
  EXPECT_EQ(Text(res::IDC_MODULE_STATUS), "未插入模块");
  EXPECT_EQ(Text(res::IDC_OPEN), "打开");
  EXPECT_TRUE(ui.control(res::IDC_PORT).enabled);
  EXPECT_FALSE(dlg->portOpen());
}

}  // namespace
