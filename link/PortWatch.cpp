/*
 * Reads one udev event's property map and tells whether it adds, removes or renames a serial
 * port's device node, for the Linux watch to queue as a change.
 */
#include "link/PortWatch.h"

namespace portwatch {
namespace {

std::string Property(const std::map<std::string, std::string>& event, const char* key) {
  const auto it = event.find(key);
  return it == event.end() ? std::string() : it->second;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::optional<PortWatch::Change> DecodeUdevEvent(const std::map<std::string, std::string>& event) {
  using Kind = PortWatch::Change::Kind;
  // A missing property reads as an empty string, so an event without SUBSYSTEM is dropped here.
  if (Property(event, "SUBSYSTEM") != "tty") return std::nullopt;
  const std::string action = Property(event, "ACTION");
  Kind kind;
  if (action == "add") {
    kind = Kind::Added;
  } else if (action == "remove") {
    kind = Kind::Removed;
  } else if (action == "move") {
    kind = Kind::Changed;
  } else {
    return std::nullopt;  // change, bind, unbind, online, offline: the same device stays
  }
  std::string node = Property(event, "DEVNAME");
  if (node.empty()) return std::nullopt;
  // For example, "ttyUSB0" becomes "/dev/ttyUSB0".
  if (node[0] != '/') node = "/dev/" + node;  // the kernel's own events name the node bare
  const std::string name = node.substr(node.rfind('/') + 1);
  // Virtual terminals are dropped, while Bluetooth ones stay: /dev/rfcomm0 passes even though its
  // DEVPATH is virtual.
  if (StartsWith(Property(event, "DEVPATH"), "/devices/virtual/") && !StartsWith(name, "rfcomm"))
    return std::nullopt;
  return PortWatch::Change{kind, node};
}

}  // namespace portwatch
