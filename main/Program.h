#pragma once
// How both faces run the program: what it needs of the system, and the main dialog over the
// face's main window, with the commands that the dialog handles routed to it.
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Desktop.h"
#include "app/TesmarDlg.h"
#include "config/RunPlaces.h"
#include "link/Clock.h"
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

// Routes the window's commands, its clock ticks and its close to the dialog. The port is closed
// and the worker stopped before the window goes.
template <typename Window>
void RouteCommands(Window& window, CTesmarDlg& dlg) {
  for (const Route& route : kRoutes) {
    const auto handler = route.handler;
    window.SetHandler(route.command, [&dlg, handler] { (dlg.*handler)(); });
  }
  window.SetTickHandler([&dlg](int timerId) { dlg.OnClockTick(timerId); });
  window.SetPortsChangedHandler([&dlg] { dlg.OnPortsChanged(); });
  window.SetCloseHandler([&dlg] { dlg.Shutdown(); });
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
  RouteCommands(window, *dlg);
  dlg->InitDialog();
  runWindow();
  dlg->Shutdown();
}

}  // namespace program
