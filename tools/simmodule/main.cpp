// tesmar-simmodule: a radio module on a pseudo-terminal, for trying the program and for tests.
// It answers the identify, settings and write requests of a module profile, only while the
// line is at the module's own serial rate, and moves to the rate that a write sets.

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "Options.h"
#include "Serve.h"
#include "SimPty.h"
#include "config/StandardStreams.h"
#include "link/PortListLinux.h"

namespace {

volatile std::sig_atomic_t g_signal = 0;

void OnSignal(int signal) { g_signal = signal; }

void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;  // no SA_RESTART: a signal ends the wait at once
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGUSR1, SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Removes the link unless another module has taken its name since.
void Unpublish(const std::filesystem::path& link, const std::string& target) {
  std::error_code ec;
  if (std::filesystem::read_symlink(link, ec) == target) std::filesystem::remove(link, ec);
}

}  // namespace

int main(int argc, char** argv) {
  // Its pseudo-terminal must never take the number of a closed standard stream: the frames that
  // --log writes to standard error would go down the line.
  if (!cfg::OpenMissingStandardStreams()) return 1;
  sim::Options options;
  std::string message;
  bool help = false;
  if (!sim::ParseOptions(argc, argv, options, message, help)) {
    std::fputs(message.c_str(), help ? stdout : stderr);
    return help ? 0 : 2;
  }
  ModuleProfile profile;
  if (!cfg::ReadModuleProfile(options.profilePath, profile)) {
    std::fprintf(stderr, "tesmar-simmodule: cannot read %s\n", options.profilePath.c_str());
    return 1;
  }
  if (options.linksDir.empty()) options.linksDir = DefaultPortLinksDir();

  CatchSignals();
  sim::SimPty pty;
  if (!pty.Create(message) ||
      !sim::PublishLink(options.linksDir, options.name, pty.terminalPath(), message)) {
    std::fprintf(stderr, "tesmar-simmodule: %s\n", message.c_str());
    return 1;
  }
  const std::filesystem::path link = std::filesystem::path(options.linksDir) / options.name;
  std::printf("tesmar-simmodule: %s published as %s\n", pty.terminalPath().c_str(),
              link.c_str());
  std::fflush(stdout);

  sim::SimModule module(profile, options.identity, options.settings);
  sim::Serve(pty, module, options, g_signal);

  pty.Close();
  Unpublish(link, pty.terminalPath());
  std::printf("tesmar-simmodule: unplugged\n");
  return 0;
}
