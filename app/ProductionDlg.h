#pragma once
// The production window's logic: a station (link/Station.h) that programs every module put on the
// ports chosen, with what the operator sees of it. It reaches its controls only through UiOps, so
// it runs the same against the Qt window, the Win32 window and the tests' fake.
//
// What each module gets: the main window's module fields, checked as 写入 checks them, or a
// settings file chosen here. Which ports: the ones chosen in the list, or every port, ports plugged
// later included. While the station runs the main window's own Open, Read and Write are disabled:
// the station owns the ports.
#include <functional>
#include <memory>
#include <string>

#include "app/UiDispatch.h"
#include "app/UiOps.h"
#include "link/Station.h"

class CTesmarDlg;

// What the production window needs from the world around it.
struct ProductionServices {
  UiOps* ui = nullptr;                  // the production window's controls (user-interface thread)
  UiDispatcher* dispatcher = nullptr;   // the user-interface thread
  CTesmarDlg* main = nullptr;           // the main window: its fields, profile and line
  // The machine the station runs on: its port list (the window's list of ports too), the serial
  // library for the station's ports, the port watch, the clock, one event loop or a thread a port.
  // No interrupt: Stop() ends a run.
  station::System station;
  std::string journal;      // where the journal is; empty: the default journal file
  std::string stationName;  // the station's name in the journal: the machine's name
  // Closes the production window; called on the user-interface thread once a run that was
  // stopped by closing the window has ended.
  std::function<void()> closeWindow;
};

class CProductionDlg {
 public:
  explicit CProductionDlg(const ProductionServices& services);
  ~CProductionDlg();  // stops a run and waits for it
  CProductionDlg(const CProductionDlg&) = delete;
  CProductionDlg& operator=(const CProductionDlg&) = delete;

  // Runs once before the window is first shown.
  void InitDialog();
  // Every command of the window's controls: a button clicked, a drop-down's selection changed,
  // a check box toggled (the control's number, res/Resource.h).
  void OnCommand(int id);
  // The user closes the window: true when it may close now. While a run goes on it is stopped
  // instead, and the window is closed (ProductionServices::closeWindow) once it has ended.
  bool OnClose();
  // The machine's ports may have changed: the list of ports follows while no run goes on.
  void OnPortsChanged();
  // Stops a run and waits for it (the program ends).
  void Shutdown();

  bool running() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};
