#pragma once
// What the tool does on one port: open it, find the module, and read, search or write.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Changes.h"
#include "cli/Command.h"
#include "link/PortWork.h"
#include "link/Targets.h"
#include "link/ModuleLink.h"
#include "link/ModuleSession.h"
#include "link/Task.h"

namespace cli {

using modlink::Target;
using modlink::TargetPorts;

// The targets of the --port values (modlink::ResolveTargets); a refusal comes with the tool's
// status: kBadInput for a value that is no port name or too many ports, kPortFailed when the
// port list cannot be read or "all" finds no port.
bool ResolveTargets(const std::vector<std::string>& values, PortEnumerator& system,
                    std::vector<Target>& out, std::string& error, int& status,
                    std::vector<PortInfo>* leftOut = nullptr);

// The work of a run, the same for every port.
struct Job {
  Verb verb = Verb::Info;
  ModuleProfile profile;
  modlink::Line line;        // the line to open the port with
  bool searchFirst = false;  // search the serial rate and parity before reading or writing
  Changes changes;           // for a write
};

using modlink::PortResult;

// kOk, kPortFailed when the port did not open, kModuleFailed for any later failure.
int StatusOf(const PortResult& result);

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
// The same as a task on a link of the job's profile that the caller keeps (and that runs the
// task's waits); the port is closed again at its end. The task starts when it is first resumed,
// maybe after the call's full expression: job, target and link must outlive it, and onStep is
// kept by the task.
modlink::Task<PortResult> RunJobTask(const Job& job, const Target& target, int port,
                                     modlink::ModuleLink& link, StepFn onStep = {});

}  // namespace cli
