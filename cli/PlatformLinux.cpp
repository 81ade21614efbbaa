#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "cli/Platform.h"
#include "link/OpenError.h"

namespace cli::platform {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int) { interrupted = true; }

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void SetUpConsole() {}

bool IsDevicePath(const std::string& value) { return value.find('/') != std::string::npos; }

bool DeviceOf(const std::string& path, std::string& device, SerialLibrary::OpenFailure& failure) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  if (ec) {
    const SerialLibrary::OpenError error = serialerr::FromErrno(ec.value());
    const std::string group =
        error == SerialLibrary::OpenError::Permission ? serialerr::OwningGroup(path) : "";
    failure = {error, path, group, ec.message()};
    return false;
  }
  device = canonical.string();
  return true;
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
