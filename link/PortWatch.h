#pragma once
// Tells when the system's serial ports may have come or gone, without looking at /dev again and
// again: on Linux a udev monitor of the tty class and an inotify watch on the published ports'
// folder (PortListLinux.h); on Windows a change notification on the registry key of the COM
// ports. It has no face: the Qt window reads it through a socket notifier, tesmar-cli through a
// plain wait, and any loop through WaitHandle(). (The Win32 window has WM_DEVICECHANGE instead.)
//
// A change says only that the port list should be read again: the list (PortEnumerator) stays
// what decides which devices are ports and what they are called. Several changes may stand for
// one device (a USB adapter brings its tty, a published link is renamed into place), and some
// name nothing that the list shows: compare the lists before and after.
//
// One thread uses a watch; only Wake() may be called from another thread (or a signal handler on
// Linux).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PortWatch {
 public:
  struct Change {
    enum class Kind {
      Added,    // a device or link came
      Removed,  // a device or link went
      Changed,  // something changed that may bring or take ports (a folder came or went, the
                // Windows list changed): what, the list tells
    };
    Kind kind;
    // The device (/dev/ttyUSB0), the link in the ports' folder, or the folder; empty on Windows.
    std::string device;

    bool operator==(const Change& o) const { return kind == o.kind && device == o.device; }
  };

  virtual ~PortWatch() = default;

  // Whether any source of changes could be set up. A watch without one never reports a change;
  // why() names what failed, for a message.
  virtual bool ok() const = 0;
  virtual std::string why() const { return {}; }

  // What to wait on in a loop of one's own: on Linux a descriptor that polls readable (POLLIN)
  // while changes or a wake-up wait; on Windows an event HANDLE that is signalled then. -1 when
  // there is none.
  virtual intptr_t WaitHandle() const = 0;
  // Waits until changes or a wake-up wait, or timeoutMs passes (-1: no end). False when the time
  // ran out (or the wait was interrupted by a signal); true otherwise, also for a wake-up without
  // any change. It does not take the changes.
  virtual bool Wait(int timeoutMs) = 0;
  // Takes every change that waits, in order, without blocking, and clears a wake-up. Empty when
  // nothing has changed.
  virtual std::vector<Change> TakeChanges() = 0;
  // Ends a Wait() of another thread, once: the next Wait() returns at once, until TakeChanges().
  virtual void Wake() = 0;
};

// The watch on the machine's ports: the devices, and on Linux the published ports' folder of the
// port list (DefaultPortLinksDir()).
std::unique_ptr<PortWatch> SystemPortWatch();

namespace portwatch {

// What one udev event says about the ports, from its properties (ACTION, SUBSYSTEM, DEVNAME,
// DEVPATH, as udev gives them): for the tty class, "add" is Added and "remove" Removed, "move" (a
// rename) Changed, each with the device node (DEVNAME, "/dev/" put before a bare kernel name).
// Nothing for any other subsystem or action, an event without a device node, and the terminals
// that are no serial port: the virtual ones (DEVPATH under /devices/virtual/: consoles, tty,
// ptmx) except Bluetooth serial (rfcomm*).
std::optional<PortWatch::Change> DecodeUdevEvent(const std::map<std::string, std::string>& event);

// What one inotify event on the published ports' folder says: a link that came (created, or
// renamed into the folder) is Added, one that went (deleted, or renamed away) Removed, each with
// its path in folder; hidden names (a module's link on its way in) are passed over, as the port
// list passes them over. mask is the event's inotify mask.
std::optional<PortWatch::Change> DecodeLinkEvent(const std::string& folder, uint32_t mask,
                                                 const std::string& name);

}  // namespace portwatch
