#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxPorts = 255;
using PortNames = std::array<std::string, kMaxPorts>;

// The number of a port name: "COM" (letters in any case) followed by decimal digits only, as the
// port lists name their ports ("COM12" gives 12). 0 for any other text ("COM", "COMx", "LPT1").
int PortNumberOf(std::string_view name);
// The port name of a number: "COM" and the number.
std::string PortNameOf(int number);

// Where a listed port leads.
struct PortInfo {
  std::string path;         // device file that opening the port uses, e.g. /dev/ttyUSB0
  std::string description;  // what the device is, in the user's language
  std::string byId;         // stable name that udev gives it (/dev/serial/by-id/...), if any
  std::string byPath;       // its name by the socket it sits in (/dev/serial/by-path/...), if any
  std::string maker;        // USB manufacturer and product strings, if any
  std::string product;
  // For a published link: which terminal it led to when listed (TerminalIdentity), so that the
  // port is not opened once the link leads to another one. Empty for any other device.
  std::string target;
};

// The system's list of serial ports. Each name is "COM" followed by the port number that the
// serial library's Open takes.
class PortEnumerator {
 public:
  virtual ~PortEnumerator() = default;
  // Fills names and count (at most kMaxPorts) and returns 1 when the system's list was read;
  // returns 0 when it cannot be read, leaving count as it was.
  virtual int EnumSerialPorts(PortNames& names, int& count) = 0;
  // The device behind a listed name, for the user: its path and description. Empty if unknown.
  virtual std::string Describe(const std::string& name) const { (void)name; return {}; }
  // The device behind a port number of the last listing. Returns false for a number the list
  // does not hold. Safe to call from any thread, also while another thread lists the ports.
  virtual bool FindPort(int port, PortInfo& info) const {
    (void)port;
    (void)info;
    return false;
  }
  // The devices that the last listing found but left out, since the list holds at most
  // kMaxPorts: what is known of each (its path at least), so that the user can be told.
  virtual std::vector<PortInfo> LeftOut() const { return {}; }
};
