#pragma once
// Runs a job on many ports at once: one thread per port, all at the same time (a run has at most
// kMaxPorts), one result per port. A port that fails, is unplugged or never answers holds up none of the others.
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
  std::string step;  // the latest search step: "COM3 4800 8E1 (8/18)"; empty before any
};

struct RunOptions {
  bool fast = true;  // fast collection (modlink::Options::fast)
  TraceLog* trace = nullptr;
  // Looked at every tick: true ends every port's waits early (its result is then "stopped").
  std::function<bool()> interrupted;
  // Called on the calling thread every tick while the ports are worked on.
  std::function<void(const Progress&)> onTick;
  std::chrono::milliseconds tick{100};
};

// The results in the order of targets. Port n of serial is targets[n - 1] (see TargetPorts).
std::vector<PortResult> RunAll(const Job& job, const std::vector<Target>& targets,
                               SerialLibrary& serial, Clock& clock, const RunOptions& options);

}  // namespace cli
