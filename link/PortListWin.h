#pragma once
// The serial port list of a Windows machine. Windows only.
#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "link/PortList.h"

// Where the list is read: the system's key, or one that a test writes.
struct PortRegistryKey {
  HKEY root = HKEY_LOCAL_MACHINE;
  std::wstring path = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
};

// The names of the registry key's values' data (COM3 ...) in the order in which the system
// gives them, unsorted. Each value's name is the driver's device (\Device\Serial0). Values that
// are no string, or whose port name is empty or longer than 24 characters, are left out, as are
// those beyond the 255th (LeftOut tells these, as "\\.\<name>"). A port's description is its friendly name from the device manager
// ("USB-SERIAL CH340 (COM3)") where SetupAPI has one, else the device's name from the key (as
// under Wine, whose ports have no device entries).
//
// EnumSerialPorts gives 0, keeping the count, when the key cannot be opened: a machine that has
// never had a serial port may lack it. All operations may be called from any thread.
class PortListWin : public PortEnumerator {
 public:
  explicit PortListWin(PortRegistryKey key = {});

  int EnumSerialPorts(PortNames& names, int& count) override;
  // The port's description, e.g. "USB-SERIAL CH340 (COM3)" or "\Device\Serial0".
  std::string Describe(const std::string& name) const override;
  // The path of a listed COMn is "\\.\COMn".
  bool FindPort(int port, PortInfo& info) const override;
  std::vector<PortInfo> LeftOut() const override;

 private:
  const PortRegistryKey key_;
  mutable std::mutex mutex_;
  std::map<int, PortInfo> listed_;  // the ports of the last listing by number
  std::vector<PortInfo> leftOut_;   // and those beyond the list's room
};
