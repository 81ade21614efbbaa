#pragma once
// The serial port list of a Windows machine. Windows only.
#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "link/PortList.h"

// Where the list is read: the system's key, or one that a test writes; and whether the system's
// device names count too (a test of the key alone leaves them out): the DOS device names join
// the list, and a COMn that the list lacks is still tried by its name.
struct PortRegistryKey {
  HKEY root = HKEY_LOCAL_MACHINE;
  std::wstring path = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
  bool dosDevices = true;
};

// The names of the registry key's values' data (COM3 ...) in the order in which the system
// gives them, unsorted. Each value's name is the driver's device (\Device\Serial0). Values that
// are no string, or whose port name is empty or longer than 24 characters, are left out, as are
// those beyond the 255th (LeftOut tells these, as "\\.\<name>"). A port's description is its friendly name from the device manager
// ("USB-SERIAL CH340 (COM3)") where SetupAPI has one, else the device's name from the key (as
// under Wine, whose ports have no device entries).
//
// After them come the COM ports that the system's DOS device names hold (QueryDosDeviceW) and the
// key lacks, by number: some virtual-port drivers, and Wine's dosdevices links, enter none there,
// yet \\.\COMn opens them. Their description is the device that the name stands for.
//
// EnumSerialPorts gives 0, keeping the count, when neither the key nor any such name can be read:
// a machine that has never had a serial port may lack the key. All operations may be called from
// any thread.
class PortListWin : public PortEnumerator {
 public:
  explicit PortListWin(PortRegistryKey key = {});

  int EnumSerialPorts(PortNames& names, int& count) override;
  // The port's description, e.g. "USB-SERIAL CH340 (COM3)" or "\Device\Serial0".
  std::string Describe(const std::string& name) const override;
  // The path of a listed COMn is "\\.\COMn". So is that of any other COMn while the system's
  // device names count: opening it tells whether it is there, as Windows has no list that names
  // every port that opens (a port lacking is then "missing" when opened, as a listed one gone).
  bool FindPort(int port, PortInfo& info) const override;
  std::vector<PortInfo> LeftOut() const override;

 private:
  const PortRegistryKey key_;
  mutable std::mutex mutex_;
  std::map<int, PortInfo> listed_;  // the ports of the last listing by number
  std::vector<PortInfo> leftOut_;   // and those beyond the list's room
};
