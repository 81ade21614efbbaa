#pragma once
// The serial port list of a Linux machine.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/PortList.h"
#include "link/SerialDevices.h"

// The folder into which other programs publish terminals for the port list: a link in it to a
// serial terminal becomes a port. The simulated module puts its pseudo-terminal there. It is
// "tesmar-ports" in $XDG_RUNTIME_DIR, or "tesmar-ports-<uid>" in the temporary folder when that
// variable is not set. The list reads it only while it is private to the user (see
// serialdev::IsPrivateFolder): in a shared temporary folder another user could have made it.
std::string DefaultPortLinksDir();

// Where the list looks for devices; the tests point it at a folder tree of their own.
struct PortSources {
  std::string ttyClassDir = "/sys/class/tty";
  std::string devDir = "/dev";
  std::string linksDir = DefaultPortLinksDir();
  std::string sysCharDir = serialdev::kSysCharDir;  // tells serial ttys from other devices
};

// Lists the machine's serial devices as "COM<n>" (see serialdev::ListTtyClass for which ones),
// followed by the links of the published ports folder.
//
// Numbers: each device gets the number 1..255 that it had before, as long as it is attached;
// a device seen for the first time gets the lowest number that no attached device has and that
// no device seen earlier had, or, when every number was used once, the lowest number that no
// attached device has. A device is known by its place in sysfs (a USB adapter plugged back into
// the same socket gets its old number), a published link by its name. Devices beyond the 255th
// are left out. The names come in ascending number order.
//
// The list counts as unreadable (EnumSerialPorts gives 0 and keeps the count) when neither the
// tty class folder nor the links folder can be opened: no sysfs and nothing published. A
// missing links folder alone is normal (no simulated module runs) and gives no failure; a links
// folder that is not private counts as missing.
//
// All operations may be called from any thread.
class PortListLinux : public PortEnumerator {
 public:
  explicit PortListLinux(PortSources sources = {});

  int EnumSerialPorts(PortNames& names, int& count) override;
  // "<path> — <description>", e.g. "/dev/ttyUSB0 — FTDI FT232R USB UART (0403:6001)".
  std::string Describe(const std::string& name) const override;
  bool FindPort(int port, PortInfo& info) const override;

 private:
  std::vector<int> AssignNumbers(const std::vector<std::string>& identities);

  const PortSources sources_;
  mutable std::mutex mutex_;
  std::map<std::string, int> numberOf_;  // every device seen: identity -> its number
  std::map<int, PortInfo> listed_;       // the devices of the last listing by number
};
