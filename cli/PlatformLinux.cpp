#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "cli/Platform.h"
#include "link/PortListLinux.h"
#include "link/PortNumbers.h"
#include "link/PosixSerial.h"

namespace cli::platform {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int) { interrupted = true; }

}  // namespace

// The numbers that the window gives the ports, remembered in the same file.
std::unique_ptr<PortEnumerator> SystemPorts() {
  PortSources sources;
  sources.numbersFile = DefaultPortNumbersFile();
  return std::make_unique<PortListLinux>(sources);
}

std::unique_ptr<SerialLibrary> SerialOver(const PortEnumerator& ports) {
  return std::make_unique<PosixSerialLibrary>(ports);
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void CatchInterrupts() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);
}

bool Interrupted() { return interrupted; }

}  // namespace cli::platform
