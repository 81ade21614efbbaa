#pragma once
// Discovery of the serial devices that a Linux machine has: the kernel's tty class in sysfs, and
// a folder of links to terminals that other programs publish (the simulated module does).
#include <sys/stat.h>

#include <string>
#include <vector>

namespace serialdev {

// The kernel's folder of character devices by number ("major:minor" links into sysfs).
constexpr char kSysCharDir[] = "/sys/dev/char";

struct Found {
  std::string identity;     // stays the same while the device stays attached
  std::string path;         // the file to open
  std::string description;  // what it is, for the user (UTF-8)
  std::string byId;         // its link in <dev>/serial/by-id, empty when it has none
  std::string byPath;       // its link in <dev>/serial/by-path, empty when it has none
  std::string maker;        // USB manufacturer string, empty when not on USB or not given
  std::string product;      // USB product string, likewise
  std::string serialNumber; // USB serial number string, likewise
  std::string target;       // a published link: TerminalIdentity of what it leads to
  std::string link;         // and of the link itself (its inode and time of change)
};

// Which terminal st (of stat()) is: its device number, its inode and when that inode was made.
// A pseudo-terminal's number, given to a new terminal once the old one closed, has the same
// device number and inode, but not the same time of change.
std::string TerminalIdentity(const struct stat& st);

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

// True when st (of stat(), which follows links) is a terminal that can carry a serial line: the
// slave side of a pseudo-terminal, or a tty of the kernel's tty class that ListTtyClass would
// offer, found by its device number in sysCharDir. Everything else is not: virtual consoles,
// /dev/tty, /dev/console, the pseudo-terminal multiplexer, /dev/null and every other device,
// files, folders and FIFOs.
bool IsSerialTerminal(const struct stat& st, const std::string& sysCharDir = kSysCharDir);

// Whether dir can be trusted as a folder of published ports: a folder itself (no link to one)
// that belongs to this user and that neither group nor others may write, so that nobody else
// can put entries in it. why, when given, gets the reason otherwise.
bool IsPrivateFolder(const std::string& dir, std::string* why = nullptr);

// Lists the entries of a folder of published ports, in name order: links (or device files)
// whose target is a serial terminal (IsSerialTerminal); anything else is left out without a
// word, and nothing is opened. Returns false, listing nothing, when the folder cannot be opened
// or is not private (IsPrivateFolder).
bool ListPortLinks(const std::string& linksDir, const std::string& sysCharDir,
                   std::vector<Found>& out);

// Compares names with runs of digits by their value: "ttyS2" < "ttyS10".
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace serialdev
