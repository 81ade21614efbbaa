#pragma once
// A program run as a child process, its standard output and error caught in files, for tests
// that drive a whole executable.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills a child that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts program with args (without the program's name), its environment the test's own with
  // the variables of env set. False when it could not be started.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env = {});
  // Waits for the child to end and returns its exit status; -1 after killing it at the timeout,
  // or when it ended by a signal.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(120));
  bool Running() const { return pid_ > 0; }
  // Sends the child a signal, as Ctrl-C on its terminal sends SIGINT.
  void Signal(int signal) const;

  std::string Out() const;  // what it wrote to standard output so far
  std::string Err() const;  // and to standard error
  // The next Start gives the child fd as its standard output (a pipe of the test's, say) in
  // place of the file that Out() reads.
  void StdoutTo(int fd) { stdoutFd_ = fd; }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
};
