#pragma once
// Runs a job on many ports at once, one result per port (a run has at most kMaxPorts). A port
// that fails, is unplugged or never answers holds up none of the others. Where the system allows
// (Linux, the serial library's ports having descriptors) every port's work runs on one thread
// and one event loop; otherwise each port has a thread of its own. Both run the same job task.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli/Job.h"
#include "cli/TraceLog.h"

namespace cli {

// What a run has done so far, for a progress line.
struct Progress {
  int total = 0;
  int done = 0;
  std::string step;  // the latest search step (SearchStepText); empty before any
};

struct RunOptions {
  bool fast = true;  // fast collection (modlink::Options::fast)
  // One event loop for every port (the serial library's ports must have descriptors and the
  // clock must be the system's); false: a thread per port.
  bool oneLoop = false;
  TraceLog* trace = nullptr;
  // Looked at every tick and when the run is woken: true ends every port's waits early (its
  // result is then "stopped").
  std::function<bool()> interrupted;
  // Called on the calling thread every tick while the ports are worked on.
  std::function<void(const Progress&)> onTick;
  std::chrono::milliseconds tick{100};
  // With one loop: called with the loop's wake descriptor while the run lasts (-1 at its end),
  // so that a signal handler can wake it.
  std::function<void(int)> wakeOnInterrupt;
};

// The search step of a port for the progress line, its round named: "COM3 4800 8E1 (round 1/2
// (quick), combination 8/18)".
std::string SearchStepText(const std::string& port, const modlink::SearchStep& step);

// The results in the order of targets. Port n of serial is targets[n - 1] (see TargetPorts).
std::vector<PortResult> RunAll(const Job& job, const std::vector<Target>& targets,
                               SerialLibrary& serial, Clock& clock, const RunOptions& options);

}  // namespace cli
