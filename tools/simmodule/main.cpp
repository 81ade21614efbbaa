// tesmar-simmodule: a radio module on a pseudo-terminal, for trying the program and for tests.
// It answers the identify, settings and write requests of a module profile, only while the
// line is at the module's own serial rate, and moves to the rate that a write sets. SIGUSR2 swaps
// the unit (Units.h): silence for the swap gap, then the next unit.

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "Options.h"
#include "Serve.h"
#include "SimPty.h"
#include "Units.h"
#include "config/Gbk.h"
#include "config/StandardStreams.h"
#include "link/PortListLinux.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_swap = 0;

void OnSignal(int signal) { g_stop = signal; }
void OnSwap(int) { g_swap = 1; }

void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;  // no SA_RESTART: a signal ends the wait at once
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGUSR1, SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  action.sa_handler = OnSwap;
  sigaction(SIGUSR2, &action, nullptr);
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

  sim::Units units(options);
  std::error_code ec;
  sim::Settings settings = options.settings;
  for (;;) {
    sim::SimModule module(profile, units.current(), settings);
    module.RefuseWrites(units.Refuses());
    settings = options.settings;
    const sim::ServeEnd end = sim::Serve(pty, module, options, g_stop, g_swap);
    if (end == sim::ServeEnd::SwappedByWrite) {
      // Swapped by its write: the next unit, holding what was written, answers at once.
      settings = module.settings();
      units.Next();
      std::printf("tesmar-simmodule: unit swapped after its write; unit %s in\n",
                  GbkToUtf8(units.current().serialNumber).c_str());
      std::fflush(stdout);
      continue;
    }
    if (end == sim::ServeEnd::PulledOut || g_stop != 0) break;

    // A swap: the unit is taken out; a second swap asked meanwhile is the same swap.
    std::printf("tesmar-simmodule: unit %s out for %d ms\n",
                GbkToUtf8(units.current().serialNumber).c_str(), options.swapGapMs);
    std::fflush(stdout);
    if (options.swapUnplug) {
      pty.Close();
      Unpublish(link, pty.terminalPath());
    }
    sim::Silence(pty, options.swapGapMs, options.swapGate, g_stop);
    if (g_stop != 0) break;
    g_swap = 0;
    if (!options.swapGate.empty()) std::filesystem::remove(options.swapGate, ec);
    units.Next();
    if (options.swapUnplug &&
        (!pty.Create(message) ||
         !sim::PublishLink(options.linksDir, options.name, pty.terminalPath(), message))) {
      std::fprintf(stderr, "tesmar-simmodule: %s\n", message.c_str());
      return 1;
    }
    std::printf("tesmar-simmodule: unit %s in\n", GbkToUtf8(units.current().serialNumber).c_str());
    std::fflush(stdout);
  }

  pty.Close();
  Unpublish(link, pty.terminalPath());
  std::printf("tesmar-simmodule: unplugged\n");
  return 0;
}
