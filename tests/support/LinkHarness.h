#pragma once
// The main dialog wired to in-memory controls, a scripted serial library and a driven clock, with
// the files of one module type beside it. The test's thread is the user-interface thread.
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/TesmarDlg.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "tests/support/FakeUi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedSerial.h"
#include "tests/support/TempDir.h"

class ListedPorts : public PortEnumerator {
 public:
  explicit ListedPorts(std::vector<std::string> names) : names_(std::move(names)) {}
  void Set(std::vector<std::string> names) { names_ = std::move(names); }
  int EnumSerialPorts(PortNames& out, int& count) override {
    count = 0;
    for (const auto& n : names_) out[count++] = n;
    return 1;
  }
  std::string Describe(const std::string& name) const override {
    const auto it = devices.find(name);
    return it == devices.end() ? std::string() : it->second;
  }
  std::map<std::string, std::string> devices;  // the tool tips of the names that have one

 private:
  std::vector<std::string> names_;
};

// A module type with the header aa 55, identify code 01, write code 02 and read code 03.
inline std::string ProfileText(int search) {
  return "Search=" + std::to_string(search) +
         "\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\n"
         "PowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n";
}

class LinkHarness {
 public:
  using Bytes = ScriptedSerial::Bytes;

  TempDir dir;
  FakeUi ui;
  FakeDispatcher dispatcher;
  ListedPorts ports{{"COM1", "COM3"}};
  ScriptedSerial serial;
  ManualClock clock;
  std::unique_ptr<CTesmarDlg> dlg;
  bool fullWaits = true;  // false: the window's default, fast collection

  // Writes the files for a profile, starts the dialog and selects COM3. The window speaks
  // Chinese, its original language.
  void Start(const std::string& profile) {
    text::SetCurrent(text::Lang::Zh);
    Put("Type.ini", "Type=T1\r\nSelType=T1\r\n");
    Put("T1.ini", profile);
    Put("Tesmar.ini", "SerialPortNum=COM3\r\n");
    Put("Company.ini", "");
    ui.SetSorted(res::IDC_DATABITS);
    // The texts that the window's layout gives these controls.
    ui.SetText(res::IDC_OPEN, "打开 (&O)");
    ui.SetText(res::IDC_PORT_STATUS, "未打开");
    ui.SetText(res::IDC_MODULE_STATUS, "未插入模块");
    DlgServices s;
    s.ui = &ui;
    s.dispatcher = &dispatcher;
    s.serial = &serial;
    s.ports = &ports;
    s.clock = &clock;
    s.exeDir = dir.path();
    // The tests step through the protocol's waits one by one.
    s.fullWaits = fullWaits;
    serial.UseClock(&clock);
    dlg = std::make_unique<CTesmarDlg>(s);
    dlg->InitDialog();
    ui.log.clear();
    ui.textHistory.clear();
  }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + name, std::ios::binary) << bytes;
  }

  // Applies the worker's queued control changes until pred holds; false after the timeout.
  bool Until(const std::function<bool()>& pred,
             std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      dispatcher.Pump();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
  }
  bool WorkerEnded() {
    return Until([this] { return !dlg->workerRunning(); });
  }

  std::vector<std::string> Texts(int id) { return ui.textHistory[id]; }
  std::string Text(int id) { return ui.control(id).text; }
  std::string Selected(int id) { return ui.SelectedText(id); }
  // The log entries of the given controls, in order.
  std::vector<std::string> LogOf(const std::vector<int>& ids) {
    std::vector<std::string> kept;
    for (const std::string& e : ui.log) {
      for (int id : ids) {
        if (e.rfind(std::to_string(id) + ":", 0) == 0) kept.push_back(e);
      }
    }
    return kept;
  }
};

// Requests and replies of the profile above.
inline ScriptedSerial::Bytes IdentifyRequest() { return {0xaa, 0x55, 0x01}; }
inline ScriptedSerial::Bytes SettingsRequest() { return {0xaa, 0x55, 0x03}; }

// An identity reply of 48 bytes with the given model, version and serial number.
inline ScriptedSerial::Bytes IdentityReply(const std::string& model, const std::string& version,
                                           const std::string& serialNo) {
  ScriptedSerial::Bytes reply(48, 0);
  for (int i = 0; i < 11; ++i) reply[i] = static_cast<uint8_t>(0x10 + i);
  std::copy(model.begin(), model.end(), reply.begin() + 11);
  std::copy(version.begin(), version.end(), reply.begin() + 26);
  std::copy(serialNo.begin(), serialNo.end(), reply.begin() + 31);
  return reply;
}

// A settings reply: the tag 03, then the eight setting bytes.
inline ScriptedSerial::Bytes SettingsReply(const ScriptedSerial::Bytes& settings) {
  ScriptedSerial::Bytes reply{0x03};
  reply.insert(reply.end(), settings.begin(), settings.end());
  return reply;
}
