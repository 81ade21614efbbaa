#pragma once
// tesmar-cli station: a production station that programs each module as it comes. On the ports
// given, or on every port ("all", ports that appear later included), it waits for a module to
// answer (a probe, or a search when the profile asks for one), writes the settings of the run and
// reads them back, then waits until that module is gone, and then for the next one. A module is
// gone when its port goes (an adapter pulled) or when it stops answering the identify request
// that is asked every tenth of a second (a module taken out of a test jig on a fixed adapter).
//
// The settings decide: a module that already holds the run's settings is reported as already
// set and nothing is written; any other is programmed, whatever its serial number, unless the
// run refuses repeats (then a serial number seen before fails). A serial number seen before, in
// this run or in the journal (another run, another station), is told on the record. A serial
// number is held by its port from the moment its module is found until the module is gone: a
// second module of that number on another port meanwhile fails as a duplicate.
//
// Every record is stored in the journal before it is told; a journal that cannot be written
// ends the run before another module is programmed.
//
// An interrupt lets every port finish the module in hand (one that has answered); ports that
// wait stop at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Job.h"
#include "cli/TraceLog.h"
#include "link/Journal.h"

namespace cli {

// One module's work at the station.
struct StationRecord {
  enum class Result { Programmed, AlreadySet, Failed };
  // Why a module failed when its exchanges did not: its serial number was seen before and the
  // run refuses repeats; another port holds a module of its serial number; another module
  // answered after the read-back (the module was swapped before it was verified).
  enum class Refusal { None, Repeat, Duplicate, Swapped };
  Result result = Result::Failed;
  Refusal refusal = Refusal::None;
  std::string otherPort;    // Duplicate: the port that holds the serial number
  std::string otherSerial;  // Swapped: the serial number that answered after the read-back
  std::string station;    // the station's name
  PortResult port;      // its port, line, identity, and settings before, asked and after
  int64_t atMs = 0;     // when it was found: milliseconds since 1970 (UTC)
  int64_t tookMs = 0;   // from the probe that found it to the end of its programming
  // The serial number's last record before this one (this run or the journal), when there is one.
  std::optional<journal::Entry> seen;

  bool ok() const { return result != Result::Failed; }
};

// A port that cannot be used, or can be again: told once each time its state changes.
struct StationPortEvent {
  enum class Kind {
    NotThere,  // the port given is not there: waited for
    Unusable,  // it does not open (failure says why): tried again
    Usable,    // it opened after all
  };
  Kind kind = Kind::Usable;
  std::string name, device;
  SerialLibrary::OpenFailure failure;
  int64_t atMs = 0;
};

// A port as the live tally shows it.
struct StationPort {
  enum class State {
    Waiting,   // for a module
    Working,   // programming the module in hand
    Done,      // its module is done: waiting for it to be taken out
    Failed,    // its module failed: waiting for it to be put aside
    Gone,      // the port has gone (an adapter pulled); it comes back when plugged again
    Unusable,  // the port does not open (problem says why); tried again
    NotThere,  // the port given is not there; waited for
    Stopped,   // the run is over
  };
  std::string name, device;
  State state = State::Waiting;
  std::string serialNo;  // the module in hand or done (UTF-8)
  std::string problem;
  int programmed = 0, failed = 0, alreadySet = 0;
};

struct StationTotals {
  int programmed = 0, failed = 0, alreadySet = 0;
  std::vector<std::string> failedSerials;  // UTF-8, in the order they failed ("-" for a blank one)
  std::vector<std::string> neverUsable;    // ports given that never opened
  int64_t ranMs = 0;                       // from the start to the end of the run
  bool journalFailed = false;              // the journal could not be written: the run ended
  std::string journalError;
};

struct StationOptions {
  Job job;                         // profile, line, search first, the changes to write
  std::vector<std::string> ports;  // --port values; "all": every port, later ones too
  bool refuseRepeats = false;  // a module whose serial number was seen before fails
  bool fast = true;
  TraceLog* trace = nullptr;
  journal::Journal* journal = nullptr;  // where every record is stored first; none: kept nowhere
  std::string station;                  // the station's name, for the journal
};

// What the station tells as it works, on the thread that runs it.
class StationView {
 public:
  virtual ~StationView() = default;
  // A module is done. False when its report could not be written: the run then ends as after an
  // interrupt.
  virtual bool OnRecord(const StationRecord& record) = 0;
  // A port cannot be used, or can again.
  virtual void OnPortEvent(const StationPortEvent& event) = 0;
  // A port's state changed (all ports, in the order they came).
  virtual void OnPorts(const std::vector<StationPort>& ports) = 0;
};

// A port that waits asks for a module every kLookMs (a wake-up each), each ask waiting kLookMs
// for the answer to begin and the identity reply's time on the line for it to end; a module that
// answers more slowly is still found by the longer ask of every kLongLookEvery-th.
constexpr int kLookMs = 150;
constexpr int kLongLookEvery = 30;
// A module that is done is asked whether it is still there kGoneLookMs after its last answer;
// it is gone when it does not answer within its window, at least kGoneWindowMinMs (a module
// that is slow to answer just after its programming still counts as there).
constexpr int kGoneLookMs = 100;
constexpr int kGoneWindowMinMs = 700;
constexpr int kGoneWindowMaxMs = 900;

// A serial number that tells nothing: empty, or only zeros, spaces or 0xFF (a factory-fresh
// module's). It is held by no port and is never taken as seen before.
bool BlankSerial(const std::string& serialNo);

// Runs the station until the system's interrupt (or a report that cannot be written), then
// returns what it did.
StationTotals RunStation(const StationOptions& options, const System& system, StationView& view);

}  // namespace cli
