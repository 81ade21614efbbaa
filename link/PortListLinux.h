#pragma once
// The serial port list of a Linux machine.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/PortList.h"
#include "link/PortNumbers.h"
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
  // Where the numbers are kept between runs (DefaultPortNumbersFile() for the program); empty
  // keeps them for the life of the list only.
  std::string numbersFile;
  std::string sysCharDir = serialdev::kSysCharDir;  // tells serial ttys from other devices
};

// Lists the machine's serial devices as "COM<n>" (see serialdev::ListTtyClass for which ones),
// followed by the links of the published ports folder.
//
// Numbers (PortNumbers): each device gets the number 1..255 that it had before, in this run or,
// with a numbers file, in an earlier one; a device seen for the first time gets the lowest
// number that no remembered device holds. A device is known by a stable identity (StableIdentity).
// Devices beyond the 255th are left out (LeftOut tells them). The names come in ascending number
// order.
//
// The list counts as unreadable (EnumSerialPorts gives 0 and keeps the count) when neither the
// tty class folder nor the links folder can be opened: no sysfs and nothing published. A
// missing links folder alone is normal (no simulated module runs) and gives no failure; a links
// folder that is not private counts as missing.
//
// All operations may be called from any thread.
//
// The stable identity of a device, as Windows ties its COM numbers: a USB adapter that reports
// a serial number by its udev name in serial/by-id, so that its number follows it from socket to
// socket; any other device by its socket, serial/by-path (two identical adapters without serial
// numbers share one by-id name, so only the socket tells them apart); then by-id; then its place
// in sysfs. A published link is known by its name, "link:<name>". A link that is still the
// link that was listed but leads to another terminal now is left out: the terminal it led to
// went (its owner ended without removing the link), and the system gave its number to a
// terminal of another owner. A link made anew is listed with its new terminal.
std::string StableIdentity(const serialdev::Found& found);

class PortListLinux : public PortEnumerator {
 public:
  explicit PortListLinux(PortSources sources = {});

  int EnumSerialPorts(PortNames& names, int& count) override;
  // "<path> — <description>", e.g. "/dev/ttyUSB0 — FTDI FT232R USB UART (0403:6001)".
  std::string Describe(const std::string& name) const override;
  bool FindPort(int port, PortInfo& info) const override;
  std::vector<PortInfo> LeftOut() const override;

 private:
  const PortSources sources_;
  mutable std::mutex mutex_;
  PortNumbers numbers_;
  std::map<int, PortInfo> listed_;       // the devices of the last listing by number
  // Each published link as first listed: the link itself and the terminal it led to.
  std::map<std::string, std::pair<std::string, std::string>> links_;
  std::vector<PortInfo> leftOut_;        // and those that found no number
};
