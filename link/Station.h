#pragma once
// The production station: programs each module as it comes, on the ports given or on every port
// ("all", ports that appear later included). On each port it waits for a module to answer (a
// probe, or a search when the job asks for one), writes the job's settings and reads them back,
// then waits until that module is gone, and then for the next one. A module is gone when its
// port goes (an adapter pulled) or when it stops answering the identify request that is asked
// every tenth of a second (a module taken out of a test jig on a fixed adapter).
//
// The settings decide: a module that already holds the job's settings is already set and nothing
// is written; any other is programmed, whatever its serial number, unless the run refuses
// repeats (then a serial number seen before fails). A serial number seen before, in this run or in
// the journal (another run, another station), is told on the record. A serial number is held by
// its port from the moment its module is found until the module is gone: a second module of that
// number on another port meanwhile fails as a duplicate.
//
// Every record is stored in the journal before it is told; a journal that cannot be written ends
// the run before another module is programmed.
//
// Stopping (Stop(), or the system's interrupt) lets every port finish the module in hand (one
// that has answered); ports that wait stop at once.
//
// tesmar-cli's station and the windows' production window all drive this one engine; each face
// only shows what its listener is told.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ModuleProfile.h"
#include "link/Clock.h"
#include "link/Journal.h"
#include "link/Line.h"
#include "link/ModuleLink.h"
#include "link/PortList.h"
#include "link/PortWatch.h"
#include "link/PortWork.h"
#include "link/SerialLibrary.h"
#include "link/Settings.h"

namespace station {

// What the station does to every module: the module type, the line to look for modules on, and
// the settings to write.
struct Job {
  ModuleProfile profile;
  modlink::Line line;
  bool searchFirst = false;  // search the serial rate and parity instead of a probe on the line
  settings::Changes changes;
};

// One module's work at the station.
struct Record {
  enum class Result { Programmed, AlreadySet, Failed };
  // Why a module failed when its exchanges did not: its serial number was seen before and the
  // run refuses repeats; another port holds a module of its serial number; another module
  // answered after the read-back (the module was swapped before it was verified).
  enum class Refusal { None, Repeat, Duplicate, Swapped };
  Result result = Result::Failed;
  Refusal refusal = Refusal::None;
  std::string otherPort;    // Duplicate: the port that holds the serial number
  std::string otherSerial;  // Swapped: the serial number that answered after the read-back
  std::string station;      // the station's name
  modlink::PortResult port;  // its port, line, identity, and settings before, asked and after
  int64_t atMs = 0;          // when it was found: milliseconds since 1970 (UTC)
  int64_t tookMs = 0;        // from the probe that found it to the end of its programming
  // The serial number's last record before this one (this run or the journal), when there is one.
  std::optional<journal::Entry> seen;

  bool ok() const { return result != Result::Failed; }
};

// The record's result as the journal and the reports name it: "programmed", "already-set",
// "failed".
const char* ResultName(Record::Result result);

// A port that cannot be used, or can be again: told once each time its state changes.
struct PortEvent {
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

// A port as the faces show it.
struct PortState {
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
  std::string problem;   // Unusable, NotThere: why, in the texts' language
  int programmed = 0, failed = 0, alreadySet = 0;
};

struct Totals {
  int programmed = 0, failed = 0, alreadySet = 0;
  std::vector<std::string> failedSerials;  // UTF-8, in the order they failed ("-" for a blank one)
  std::vector<std::string> neverUsable;    // ports given that never opened
  int64_t ranMs = 0;                       // from the start of the run to now (or its end)
  bool journalFailed = false;              // the journal could not be written: the run ended
  std::string journalError;

  int units() const { return programmed + failed + alreadySet; }
  // Units an hour at the pace of ranMs; 0 before any time has passed.
  double unitsPerHour() const;
};

struct Options {
  Job job;
  std::vector<std::string> ports;  // port names (COMn), device paths, or "all": every port, later ones too
  bool refuseRepeats = false;      // a module whose serial number was seen before fails
  bool fast = true;                // exchanges end as soon as their reply is whole
  // The trace of each port's frames, by port name; empty: none.
  std::function<modlink::Trace(const std::string& port)> traceFor;
  journal::Journal* journal = nullptr;  // where every record is stored first; none: kept nowhere
  std::string station;                  // the station's name, for the journal
};

// What the station takes from the system.
struct System {
  PortEnumerator* ports = nullptr;  // the machine's port list
  // Makes the serial library that opens the run's ports; it finds them through runPorts.
  std::function<std::unique_ptr<SerialLibrary>(const PortEnumerator& runPorts)> makeSerial;
  Clock* clock = nullptr;
  // The watch on the machine's ports (ports that come and go); empty: the list is read again
  // every second.
  std::function<std::unique_ptr<PortWatch>()> makePortWatch;
  // The ports are waited for on one event loop (Linux: the system's serial library and clock);
  // false: a thread for each port.
  bool oneLoop = false;
  // True once the user asked the program to stop (an interrupt signal), looked at every tick.
  std::function<bool()> interrupted;
  // Hands the loop's wake descriptor to the interrupt signal's handler (-1 when the loop ends).
  std::function<void(int)> wakeOnInterrupt;
};

// What the station tells as it works, on the thread that runs it (or a port's thread), one call
// at a time.
class Listener {
 public:
  virtual ~Listener() = default;
  // A module is done and stored in the journal; totals are the run's so far. False when its
  // report could not be written: the run then stops as after Stop().
  virtual bool OnRecord(const Record& record, const Totals& totals) = 0;
  // A port cannot be used, or can again.
  virtual void OnPortEvent(const PortEvent& event) = 0;
  // A port's state changed (all ports, in the order they came).
  virtual void OnPorts(const std::vector<PortState>& ports) = 0;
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

class Station {
 public:
  // Keeps copies of options and system; what they point to (the journal, the port list, the
  // clock) and the listener must outlive Run().
  Station(const Options& options, const System& system, Listener& listener);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Runs the station on the calling thread until Stop(), the system's interrupt or a report that
  // could not be written, then returns what it did. Once only.
  Totals Run();
  // From any thread, before or during Run(): ports that wait stop at once, the modules in hand
  // are finished, and Run() then returns.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Station(options, system, listener).Run().
Totals RunStation(const Options& options, const System& system, Listener& listener);

// The record as one JSON object: the line that tesmar-cli -j prints and the journal keeps.
std::string RecordJson(const ModuleProfile& profile, const Record& record);
// The journal's row of a record; its record is RecordJson's.
journal::Entry JournalEntry(const ModuleProfile& profile, const Record& record);

}  // namespace station
