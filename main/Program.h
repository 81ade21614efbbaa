#pragma once
// How both faces run the program: what it needs of the system, and the main dialog over the
// face's main window, with the commands that the dialog handles routed to it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Desktop.h"
#include "link/MachineName.h"
#include "app/ProductionDlg.h"
#include "app/TesmarDlg.h"
#include "config/RunPlaces.h"
#include "link/Clock.h"
#include "link/EventLoop.h"
#include "link/PortWatch.h"
#include "link/SystemPorts.h"
#include "res/Resource.h"
#include "res/Texts.h"

namespace program {

// Reads the program's options and sets the language of its texts: Chinese, the window's own,
// unless the user's locale or --lang names another.
inline WindowCommandLine ReadCommandLine(const std::vector<std::string>& args) {
  const WindowCommandLine options = ParseWindowCommandLine(args);
  text::SetCurrent(options.language.empty()
                       ? text::UsersLanguage(text::Lang::Zh)
                       : text::FromLocaleName(options.language, text::Lang::Zh));
  return options;
}

// Where the program's files live (chosen, and the starting files copied, at construction), the
// system's serial ports and serial library, and the clock.
struct SystemServices {
  RunPlaces places = SetUpRunPlaces();
  std::unique_ptr<PortEnumerator> ports = SystemPortList();
  std::unique_ptr<SerialLibrary> serial = SystemSerialLibrary(*ports);
  SystemClock clock;
};

// What the production window takes from the system and the main dialog: the system's ports, a
// serial library of the system's for the station's ports, the system's port watch and clock, one
// event loop for all ports where the system has one, the machine's name for the journal and the
// default journal. The face fills in the rest (ui, dispatcher, closeWindow).
inline ProductionServices MakeProductionServices(SystemServices& system, CTesmarDlg& dlg) {
  ProductionServices services;
  services.main = &dlg;
  services.station.ports = system.ports.get();
  services.station.makeSerial = [](const PortEnumerator& runPorts) {
    return SystemSerialLibrary(runPorts);
  };
  services.station.makePortWatch = [] { return SystemPortWatch(); };
  services.station.clock = &system.clock;
  services.station.oneLoop = modlink::EventLoop::Supported();
  services.stationName = machine::Name();
  return services;  // services.journal empty: the default journal
}

// Which of the main dialog's handlers each button and menu command runs; the windows run the
// about box and the module type dialog on their own.

struct Route {
  int command;
  void (CTesmarDlg::*handler)();
};
constexpr Route kRoutes[] = {
    {res::IDC_OPEN, &CTesmarDlg::OnOpenClose},
    {res::IDC_REFRESH, &CTesmarDlg::OnRefreshPorts},
    {res::IDC_READ_INFO, &CTesmarDlg::OnReadInfo},
    {res::IDC_READ_SETTINGS, &CTesmarDlg::OnReadSettings},
    {res::IDC_WRITE, &CTesmarDlg::OnWriteSettings},
    {res::ID_SAVE, &CTesmarDlg::OnSave},
    {res::ID_OPEN_SETTINGS_FILE, &CTesmarDlg::OnOpenSettingsFile},
    {res::ID_SAVE_SETTINGS_FILE, &CTesmarDlg::OnSaveSettingsFile},
    {res::ID_HELP_DOCUMENT, &CTesmarDlg::OnHelpDocument},
};

// The production window belongs to each face's main window, which provides
//
//   void ShowProduction(const ProductionServices& services);
//
// for 生产 > 生产工位: it opens the production window (dialog 140, res::ProductionDialog()), or
// raises it when it is open already; fills in services.ui (its controls), services.dispatcher
// (the user-interface thread) and services.closeWindow (closes it), and runs a CProductionDlg
// over it: InitDialog before it is first shown, OnCommand for its controls' commands (关闭
// included), OnClose when the user closes it, OnPortsChanged when the machine's ports change.
//
// The production window's run gives the ports back to the main dialog when it ends, so the face
// shuts the production window down (CProductionDlg::Shutdown, then closes it) before the main
// dialog's Shutdown. A window that has the method
//
//   void ShutdownProduction();   // nothing when no production window is open
//
// has it called here at those two moments: when the window closes and when the program ends.
template <typename Window>
constexpr bool kShowsProduction = requires(Window& w, const ProductionServices& s) {
  w.ShowProduction(s);
};
template <typename Window>
void ShutdownProduction(Window& window) {
  if constexpr (requires { window.ShutdownProduction(); }) window.ShutdownProduction();
}

// Routes the window's commands, its clock ticks and its close to the dialog. The port is closed
// and the worker stopped before the window goes, after the production window's run. With
// makeProduction, 生产 > 生产工位 opens the production window over the services it makes.
template <typename Window>
void RouteCommands(Window& window, CTesmarDlg& dlg,
                   std::function<ProductionServices()> makeProduction = {}) {
  for (const Route& route : kRoutes) {
    const auto handler = route.handler;
    window.SetHandler(route.command, [&dlg, handler] { (dlg.*handler)(); });
  }
  window.SetTickHandler([&dlg](int timerId) { dlg.OnClockTick(timerId); });
  window.SetPortsChangedHandler([&dlg] { dlg.OnPortsChanged(); });
  if constexpr (kShowsProduction<Window>) {
    if (makeProduction)
      window.SetHandler(res::ID_PRODUCTION,
                        [&window, makeProduction] { window.ShowProduction(makeProduction()); });
  }
  window.SetCloseHandler([&window, &dlg] {
    ShutdownProduction(window);
    dlg.Shutdown();
  });
}

// Builds the main dialog over the window (its controls ui, its dispatcher, the desktop), runs
// the dialog's start-up, whose message boxes come before the window, then runWindow until the
// window has closed, and ends the dialog.
template <typename Window, typename RunWindow>
void RunMainDialog(Window& window, UiOps& ui, Desktop& desktop, SystemServices& system,
                   const WindowCommandLine& options, RunWindow runWindow) {
  window.SetFilesDir(system.places.filesDir);
  DlgServices services;
  services.ui = &ui;
  services.dispatcher = &window.dispatcher();
  services.serial = system.serial.get();
  services.ports = system.ports.get();
  services.clock = &system.clock;
  services.desktop = &desktop;
  services.exeDir = system.places.filesDir;
  services.manualDir = system.places.manualDir;
  services.fullWaits = options.fullWaits;
  auto dlg = std::make_unique<CTesmarDlg>(services);
  CTesmarDlg& main = *dlg;
  RouteCommands(window, main, [&system, &main] { return MakeProductionServices(system, main); });
  dlg->InitDialog();
  runWindow();
  ShutdownProduction(window);
  dlg->Shutdown();
}

}  // namespace program
