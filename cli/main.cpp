// tesmar-cli: the module link for scripts, production lines and remote shells.
#include <cstdlib>
#include <iostream>

#include "cli/Cli.h"
#include "cli/Command.h"
#include "cli/Platform.h"
#include "link/EventLoop.h"
#include "link/MachineName.h"
#include "link/PortWatch.h"
#include "config/StandardStreams.h"
#include "link/SystemPorts.h"

int main(int argc, char** argv) {
  // Before anything is opened: a port must never take the number of a closed standard stream
  // (--trace - would write into it). Without the null device nothing could be told safely.
  if (!cfg::OpenMissingStandardStreams()) return cli::kNotWritten;
  namespace platform = cli::platform;
  platform::SetUpConsole();
  platform::CatchInterrupts();
  platform::UseSmallThreadStacks();
  const std::unique_ptr<PortEnumerator> ports = SystemPortList();
  SystemClock clock;
  cli::System system;
  system.ports = ports.get();
  system.makeSerial = SystemSerialLibrary;
  system.makePortWatch = SystemPortWatch;
  system.clock = &clock;
  system.out = &std::cout;
  system.err = &std::cerr;
  platform::StdoutWriter stdoutWriter;
  system.writeOut = [&stdoutWriter](std::string_view text, std::string& reason) {
    return stdoutWriter.Write(text, reason);
  };
  system.writeOutFinishing = [&stdoutWriter] { stdoutWriter.Finishing(); };
  system.errIsTerminal = platform::StderrIsTerminal();
  system.outIsTerminal = platform::StdoutIsTerminal();
  system.hostName = machine::Name();
  system.interrupted = platform::Interrupted;
  system.oneLoop = modlink::EventLoop::Supported();
  system.wakeOnInterrupt = platform::WakeOnInterrupt;
  system.language = text::UsersLanguage(text::Lang::En);
  const char* port = std::getenv("TESMAR_PORT");
  if (port != nullptr) system.defaultPort = port;
  int status = cli::Run(platform::Arguments(argc, argv), system);
  std::string reason;
  if (!platform::CloseStdout(reason) && status != cli::kNotWritten) {
    std::cerr << "tesmar-cli: " << text::F(text::Id::CliReportLost, {reason}) << std::endl;
    status = cli::kNotWritten;
  }
  return status;
}
