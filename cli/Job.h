#pragma once
// What the tool does on one port: open it, find the module, and read, search or write.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cli/Changes.h"
#include "cli/Command.h"
#include "cli/Targets.h"
#include "link/ModuleLink.h"
#include "link/ModuleSession.h"
#include "link/Task.h"

namespace cli {

// The work of a run, the same for every port.
struct Job {
  Verb verb = Verb::Info;
  ModuleProfile profile;
  modlink::Line line;        // the line to open the port with
  bool searchFirst = false;  // search the serial rate and parity before reading or writing
  Changes changes;           // for a write
};

struct PortResult {
  Target target;
  modlink::Error error = modlink::Error::None;
  bool opened = false;  // the port opened and took the line
  bool searched = false;  // the line was searched for
  SerialLibrary::OpenFailure openFailure;  // why the port did not open
  modlink::Line line;         // the line at the end: after a search, the one that answered
  std::optional<proto::Identity> identity;
  std::optional<proto::Record> settings;  // info, read, search
  std::optional<proto::Record> before;    // write: the settings read first,
  std::optional<proto::Record> asked;     // what was written, once the request went out,
  std::optional<proto::Record> after;     // and what the module reported afterwards
  int64_t tookMs = 0;  // from the opening to the end of the port's work

  bool ok() const { return error == modlink::Error::None; }
  // kOk, kPortFailed when the port did not open, kModuleFailed for any later failure.
  int status() const;
};

// Called as a search tries each combination.
using StepFn = std::function<void(const modlink::SearchStep&)>;

// Runs the job on one port of serial. The port is closed again on every path. A target without
// a device fails at once with its failure, as a port that does not open.
//  info:   identity, then settings.      read: settings.
//  search: the six rates with the three parities until the module answers both requests.
//  write:  identity and settings, then the changed settings written, the line moved to the
//          module's new rate and parity, the settings read back. Success only when the module
//          reports exactly what was written, in its answer to the write (when it answers) and
//          when read back.
// With searchFirst, a search takes the place of the first identity and settings requests.
PortResult RunJob(const Job& job, const Target& target, int port, SerialLibrary& serial,
                  Clock& clock, const modlink::Options& options, const StepFn& onStep = {});
// The job's changes applied to the settings read before (r.before) and written, then read back:
// None only when the module then holds exactly what was written. Fills r.before, r.asked (once the
// request went out) and r.after.
modlink::Task<modlink::Error> WriteChangesTask(const Job& job, modlink::ModuleLink& link,
                                               PortResult& r, const proto::Record& before);
// The same as a task on a link of the job's profile that the caller keeps (and that runs the
// task's waits); the port is closed again at its end. The task starts when it is first resumed,
// maybe after the call's full expression: job, target and link must outlive it, and onStep is
// kept by the task.
modlink::Task<PortResult> RunJobTask(const Job& job, const Target& target, int port,
                                     modlink::ModuleLink& link, StepFn onStep = {});

}  // namespace cli
