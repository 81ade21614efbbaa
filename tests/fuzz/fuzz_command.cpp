// tesmar-cli's command line, the station's above all: any arguments are read into a command or
// refused with a message, never more. The input is the arguments separated by zero bytes; when
// its first byte is odd the command is "station" and the rest follow it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<std::string> args;
  if (data[0] & 1) args.push_back("station");
  std::string arg;
  for (size_t i = 1; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  cli::Command command;
  std::string error;
  const bool ok = cli::ParseCommand(args, (data[0] & 2) ? "COM3" : "", command, error);
  if (!ok && error.empty()) std::abort();  // a refusal says why
  if (ok) {
    // The same arguments give the same command, and its help can be shown.
    cli::Command again;
    std::string error2;
    if (!cli::ParseCommand(args, (data[0] & 2) ? "COM3" : "", again, error2)) std::abort();
    if (again.verb != command.verb || again.ports != command.ports || again.sets != command.sets)
      std::abort();
    if (cli::Usage(command.verb).empty() || cli::HelpCall(command.verb).empty()) std::abort();
  }
  return 0;
}
