#pragma once
// The simulated module as a child process, for tests that talk to it over its pseudo-terminal.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class SimProcess {
 public:
  SimProcess() = default;
  ~SimProcess();  // ends a module that still runs
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The path of a program that lies beside the running one.
  static std::string BesideThisProgram(const std::string& name);

  // The options of a jig that answers quickly: its first unit's serial number, then those that
  // swaps bring in turn (a swap falls silent for 300 ms), then more.
  static std::vector<std::string> JigOptions(const std::vector<std::string>& serials,
                                             const std::vector<std::string>& more = {});

  // Starts the module with the given profile and options, its port published as linksDir/name,
  // and waits until the link leads to its terminal. False when it could not start or publish.
  bool Start(const std::string& program, const std::string& profile, const std::string& linksDir,
             const std::string& name, const std::vector<std::string>& options = {},
             std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // From the next Start on, the module's standard error (the frames of --log) goes to this file.
  void LogTo(const std::string& path) { logFile_ = path; }
  // Pulls the module out (the signal that unplugs it) and waits for it to end.
  void Unplug();
  // Swaps the unit in the jig (SIGUSR2): the module falls silent for its --swap-gap and comes
  // back as the next unit. Returns at once.
  void Swap();
  bool Running() const { return pid_ > 0; }

 private:
  void Stop(int signal);
  pid_t pid_ = -1;
  std::string logFile_;
};
