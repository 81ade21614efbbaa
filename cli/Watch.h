#pragma once
// tesmar-cli ports --watch: the ports there are, then each port as it comes or goes, as it
// happens, until the run is interrupted. The port watch (link/PortWatch.h) says when to list the
// ports again; two listings compared say what came and went.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace cli {

// A listing of the ports by name, each with where it leads.
using Listing = std::map<std::string, PortInfo>;

struct PortEvent {
  enum class Kind { Present, Added, Removed };
  Kind kind;
  std::string port;
  PortInfo info;  // for a port that went, as it was listed
};

// What came and went from before to after: the ports that went, then those that came, each in
// the order of their numbers. A name that leads to another device than before (or a published
// link to another terminal) went and came.
std::vector<PortEvent> PortEvents(const Listing& before, const Listing& after);

// {"event":"added","port":...} with the fields of a listed port (PortJson).
std::string PortEventJson(const PortEvent& event);
// "+ COM3  /dev/ttyUSB0  FTDI FT232R USB UART  /dev/serial/by-id/...": "+" for a port that came,
// "-" for one that went, a blank for one that was there at the start.
std::string PortEventLine(const PortEvent& event);

// Lists the ports and prints each as present, then waits for changes and prints the events,
// until s.interrupted() (looked at between waits, at least every kInterruptCheckMs). emit prints
// one line and returns false when the output failed: the watch then ends with kNotWritten. A
// device that the list leaves out (beyond its 255 ports) is named as ports names it: a warning
// through say and, with json, its record through emit, when it is first left out.
// kPortFailed with a message in error when the ports cannot be listed or watched.
constexpr int kInterruptCheckMs = 250;
int WatchPorts(const System& s, bool json, const std::function<bool(const std::string&)>& emit,
               const std::function<void(const std::string&)>& say, std::string& error);

}  // namespace cli
