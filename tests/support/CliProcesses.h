#pragma once
// What a test of tesmar-cli as a process needs: the tool and the simulated module beside the test,
// and a runtime folder of the test's own in which the simulated modules publish their ports (the
// tool finds them there).
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/link/LinkTestSupport.h"
#include "tests/support/SimProcess.h"

struct CliProcesses {
  std::string cli, simProgram, runtime, links;

  // Finds the programs and makes the runtime folder in dir. Returns why the test cannot run
  // (the programs are not built, no pseudo-terminal can be had, no folder), empty when it can.
  std::string Prepare(const std::string& dir) {
    cli = SimProcess::BesideThisProgram("tesmar-cli");
    simProgram = SimProcess::BesideThisProgram("tesmar-simmodule");
    if (access(cli.c_str(), X_OK) != 0 || access(simProgram.c_str(), X_OK) != 0)
      return "tesmar-cli or tesmar-simmodule is not built";
    if (!linktest::Pty().ok()) return "no pseudo-terminal can be had here";
    runtime = dir + "run";
    links = runtime + "/tesmar-ports";
    if (mkdir(runtime.c_str(), 0700) != 0 || mkdir(links.c_str(), 0700) != 0)
      return "the runtime folder cannot be made in " + dir;
    return {};
  }
};
