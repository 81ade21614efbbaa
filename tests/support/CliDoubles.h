#pragma once
// What tesmar-cli takes from the system, for running it in-process: a port list of chosen
// devices, and a serial library that hands every call to a scripted double the test keeps.
#include <map>
#include <string>
#include <vector>

#include "link/PortList.h"
#include "link/SerialLibrary.h"
#include "tests/support/ScriptedSerial.h"

// A port list of the given ports, and of devices that it leaves out.
class Ports : public PortEnumerator {
 public:
  void Add(int port, const std::string& path) { paths_[port] = path; }
  void Remove(int port) { paths_.erase(port); }
  void LeaveOut(const std::string& path) {
    PortInfo info;
    info.path = path;
    leftOut_.push_back(info);
  }
  std::vector<PortInfo> LeftOut() const override { return leftOut_; }
  int EnumSerialPorts(PortNames& names, int& count) override {
    count = 0;
    for (const auto& p : paths_) names[count++] = PortNameOf(p.first);
    return 1;
  }
  bool FindPort(int port, PortInfo& info) const override {
    auto it = paths_.find(port);
    if (it == paths_.end()) return false;
    info.path = it->second;
    return true;
  }

 private:
  std::map<int, std::string> paths_;
  std::vector<PortInfo> leftOut_;
};

// The tool's serial library, handed to the scripted double.
class Borrowed : public SerialLibrary {
 public:
  explicit Borrowed(ScriptedSerial& s) : s_(s) {}
  int Open(int port) override { return s_.Open(port); }
  void Close(int port) override { s_.Close(port); }
  int SetLine(int port, int baudCode, int mode) override { return s_.SetLine(port, baudCode, mode); }
  int Flush(int port, int selector) override { return s_.Flush(port, selector); }
  int Write(int port, const uint8_t* b, int n) override { return s_.Write(port, b, n); }
  int Read(int port, uint8_t* b, int max) override { return s_.Read(port, b, max); }
  int WaitReadable(int port, int ms, const StopFn& stop) override {
    return s_.WaitReadable(port, ms, stop);
  }
  OpenFailure LastOpenFailure(int port) const override { return s_.LastOpenFailure(port); }

 private:
  ScriptedSerial& s_;
};

