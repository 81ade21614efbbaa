#pragma once
// tesmar-cli station: a production station that programs each module as it comes. On the ports
// given, or on every port ("all", ports that appear later included), it waits for a module to
// answer (a probe, or a search when the profile asks for one), writes the settings of the run and
// reads them back, then waits until that module is gone, and then for the next one. A module is
// gone when its port goes (an adapter pulled) or when it stops answering the identify request
// that is asked about every half second (a module taken out of a test jig on a fixed adapter).
// A module whose serial number was programmed earlier in the run is reported and left alone,
// unless the run says otherwise.
//
// An interrupt lets every port finish the module in hand; ports that wait stop at once.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Job.h"
#include "cli/TraceLog.h"

namespace cli {

// One module's work at the station.
struct StationRecord {
  enum class Result { Programmed, Failed, Repeated };
  Result result = Result::Failed;
  PortResult port;      // its port, line, identity, and settings before, asked and after
  int64_t atMs = 0;     // when it was found: milliseconds since 1970 (UTC)
  int64_t tookMs = 0;   // from the probe that found it to the end of its programming
};

// A port as the live tally shows it.
struct StationPort {
  enum class State {
    Waiting,   // for a module
    Working,   // programming the module in hand
    Done,      // its module is done: waiting for it to be taken out
    Gone,      // the port has gone (an adapter pulled); it comes back when plugged again
    Unusable,  // the port does not open (problem says why); tried again when the ports change
    Stopped,   // the run is over
  };
  std::string name, device;
  State state = State::Waiting;
  std::string serialNo;  // the module in hand or done (UTF-8)
  std::string problem;
  int programmed = 0, failed = 0, repeated = 0;
};

struct StationTotals {
  int programmed = 0, failed = 0, repeated = 0;
};

struct StationOptions {
  Job job;                         // profile, line, search first, the changes to write
  std::vector<std::string> ports;  // --port values; "all": every port, later ones too
  bool again = false;              // a serial number programmed earlier in the run is programmed again
  bool fast = true;
  TraceLog* trace = nullptr;
};

// What the station tells as it works, on the thread that runs it.
class StationView {
 public:
  virtual ~StationView() = default;
  // A module is done. False when its report could not be written: the run then ends as after an
  // interrupt.
  virtual bool OnRecord(const StationRecord& record) = 0;
  // A port's state changed (all ports, in the order they came).
  virtual void OnPorts(const std::vector<StationPort>& ports) = 0;
};

// How often a module that is done is asked whether it is still there, and after how many
// unanswered asks in a row it counts as gone.
constexpr int kGoneLookMs = 500;
constexpr int kGoneAfterSilences = 3;

// Runs the station until the system's interrupt (or a report that cannot be written), then
// returns what it did.
StationTotals RunStation(const StationOptions& options, const System& system, StationView& view);

}  // namespace cli
