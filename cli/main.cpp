// tesmar-cli: the module link for scripts, production lines and remote shells.
#include <iostream>

#include "cli/Cli.h"
#include "cli/Platform.h"

int main(int argc, char** argv) {
  namespace platform = cli::platform;
  platform::CatchInterrupts();
  const std::unique_ptr<PortEnumerator> ports = platform::SystemPorts();
  SystemClock clock;
  cli::System system;
  system.ports = ports.get();
  system.makeSerial = platform::SerialOver;
  system.clock = &clock;
  system.out = &std::cout;
  system.err = &std::cerr;
  system.errIsTerminal = platform::StderrIsTerminal();
  system.interrupted = platform::Interrupted;
  return cli::Run(std::vector<std::string>(argv + 1, argv + argc), system);
}
