#pragma once
// Discovery of the serial devices that a Linux machine has: the kernel's tty class in sysfs, and
// a folder of links to terminals that other programs publish (the simulated module does).
#include <string>
#include <vector>

namespace serialdev {

struct Found {
  std::string identity;     // stays the same while the device stays attached
  std::string path;         // the file to open
  std::string description;  // what it is, for the user (UTF-8)
  std::string byId;         // its link in <dev>/serial/by-id, empty when it has none
  std::string byPath;       // its link in <dev>/serial/by-path, empty when it has none
  std::string maker;        // USB manufacturer string, empty when not on USB or not given
  std::string product;      // USB product string, likewise
  std::string serialNumber; // USB serial number string, likewise
};

// Lists the terminals of the tty class folder (normally /sys/class/tty) whose device files lie in
// devDir (normally /dev) and exist there. Listed are the entries backed by a device (USB serial,
// ACM, built-in and add-on UARTs) and Bluetooth serial (rfcomm*, which may have none). Left out
// are virtual consoles, the pty multiplexer and the like (no device), and the serial core's
// ports that have no UART behind them (a "type" of 0, such as the dozens of unused ttyS
// entries). Entries come in name order, numbers compared by value (ttyS2 before ttyS10).
// The stable names that udev gives a device (devDir/serial/by-id, devDir/serial/by-path) are
// filled in where they exist.
// Returns false when the class folder cannot be opened.
bool ListTtyClass(const std::string& classDir, const std::string& devDir, std::vector<Found>& out);

// Lists the links (or device files) in linksDir that lead to a character device, in name order.
// A link whose terminal is gone is left out. Returns false when the folder cannot be opened.
bool ListPortLinks(const std::string& linksDir, std::vector<Found>& out);

// Compares names with runs of digits by their value: "ttyS2" < "ttyS10".
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace serialdev
