#pragma once
// The main dialog: all of the program's state and the handlers of its commands. It reaches its
// controls only through UiOps, so it runs the same against the Qt window and the tests' fake.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "app/Desktop.h"
#include "app/UiDispatch.h"
#include "app/UiOps.h"
#include "config/ModuleProfile.h"
#include "link/Clock.h"
#include "link/PortList.h"
#include "link/SerialLibrary.h"
#include "link/SerialParams.h"

// What the dialog needs from the world around it.
struct DlgServices {
  UiOps* ui = nullptr;              // the window's controls, used on the user-interface thread
  UiDispatcher* dispatcher = nullptr;
  SerialLibrary* serial = nullptr;
  PortEnumerator* ports = nullptr;
  Clock* clock = nullptr;
  Desktop* desktop = nullptr;       // opens the manual; none leaves the help command without effect
  std::string exeDir;               // the executable's folder; empty means GetExeDir()
};

class CTesmarDlg {
 public:
  explicit CTesmarDlg(const DlgServices& services);
  ~CTesmarDlg();
  CTesmarDlg(const CTesmarDlg&) = delete;
  CTesmarDlg& operator=(const CTesmarDlg&) = delete;

  // Runs once before the window is first shown.
  void InitDialog();

  // Command and event handlers.
  void OnOpenClose();
  void OnRefreshPorts();
  void OnReadInfo();
  void OnReadSettings();
  void OnWriteSettings();
  void OnSave();
  void OnClockTick(int timerId);
  void OnHelpDocument();
  // Stops a running worker and closes the port; the window calls it when it closes.
  void Shutdown();

  // Readers of the files beside the executable; 1 on success.
  int ReadSelectedType();
  int ReadModuleProfile();
  int ReadSavedSettings();
  int ReadSupportInfo();

  // State the tests and the window look at.
  const std::string& exeDir() const { return m_exeDir; }
  const std::string& selType() const { return m_selType; }
  const ModuleProfile& profile() const { return m_profile; }
  const SerialParams& serial() const { return m_serial; }
  int portCount() const { return m_portCount; }
  const PortNames& portNames() const { return m_portNames; }
  bool portOpen() const { return m_portOpen.load() == 1; }

 private:
  int InitSerialLists();
  int InitModuleLists();
  // Reads the system's port list into m_portNames and m_portCount; 1 when it was read.
  int EnumSerialPorts();
  // Appends the listed ports to the port drop-down, each with its device as tool tip.
  void FillPortList();
  void ErrorBox(const char* text);

  DlgServices svc_;
  ThreadSafeUi ui_;  // every control change goes through here, from either thread

  std::time_t m_now = 0;
  int m_timerId = 0;
  std::string m_selType;
  std::thread m_hThread;
  std::atomic<int> m_portOpen{0};
  ModuleProfile m_profile;
  SerialParams m_serial;
  int32_t m_baudTable[6] = {};
  int32_t m_dataBitsTable[4] = {};
  int32_t m_stopBitsTable[2] = {};
  const char* m_parityNames[3] = {};
  uint8_t m_idReply[48] = {};
  std::mutex m_portsMutex;  // the port store is refilled from both threads
  PortNames m_portNames;
  int m_portCount = 0;
  std::string m_exeDir;
};
