#pragma once
// The main dialog: all of the program's state and the handlers of its commands. It reaches its
// controls only through UiOps, so it runs the same against the Qt window and the tests' fake.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Desktop.h"
#include "app/UiDispatch.h"
#include "app/UiOps.h"
#include "config/ModuleProfile.h"
#include "link/Clock.h"
#include "link/ModuleLink.h"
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
  std::string exeDir;               // the text files' folder (RunPlaces); empty means GetExeDir()
  std::string manualDir;            // the manual's folder; empty means the text files' folder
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
  // The folder of the text files: beside the executable when the program runs portable, the
  // user's settings folder when it is installed (config/RunPlaces.h).
  std::string m_exeDir;
  std::string m_manualDir;  // the folder of help.pdf

  // ---- Module link: opening the port, the worker, the read and write commands --------------
  // (app/TesmarLink.cpp, app/TesmarWorker.cpp, app/TesmarCommands.cpp)
  //
  // From a successful opening until the port is given up, one worker thread owns the port: it
  // probes or searches the module, then tests about every 500 ms that the device is still there.
  // The read and write buttons hand their exchanges to it, so they never hold up the window and
  // never interleave with the worker's own exchanges.
 public:
  // Sets button 1001 to "打开" and enables the five line drop-downs.
  void ResetPortControls();

  // True from a successful opening until the worker has ended.
  bool workerRunning() const { return m_workerRunning.load(); }
  const uint8_t* idReply() const { return m_idReply; }

 private:
  // Control changes made on the worker's thread wait here, in the order made, until the
  // user-interface thread applies them: on its own when the dispatcher runs the posted turn, or
  // at once through Drain(), so that a new opening comes after the last worker's changes.
  class WorkerUiQueue : public UiDispatcher {
   public:
    WorkerUiQueue(UiDispatcher& target, std::weak_ptr<int> alive)
        : target_(target), alive_(std::move(alive)) {}
    void Post(std::function<void()> work) override;
    bool OnUiThread() const override { return target_.OnUiThread(); }
    // Applies every change posted so far; user-interface thread only.
    void Drain();

   private:
    UiDispatcher& target_;
    std::weak_ptr<int> alive_;  // expires with the dialog: later turns do nothing
    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
  };
  enum class PassEnd { Next, Stop };
  // A button's exchange, run by the worker. Stop when the worker has given the port up.
  using Command = std::function<PassEnd()>;

  // User-interface thread (app/TesmarLink.cpp).
  void OpenPort();
  void ClosePort();
  void FillLineCodes();
  void EnableLineControls(bool enabled);
  // Buttons 1001 to 1004: disabled while a button's exchange waits or runs.
  void EnableCommandButtons(bool enabled);
  // Clears the run flag and wakes the worker's waits.
  void StopRunning();
  // Ends every wait of a stopping worker, joins it and applies its last control changes.
  void JoinWorker();
  // Hands a button's exchange to the worker; false when no worker holds the port.
  bool StartCommand(Command command);
  // Marks each refused field and names it, with the values it takes, in the tool tips.
  void ShowRefusals(const std::vector<proto::Field>& refused);
  // Label 1006 and its tool tip, always set together so that no tip outlives its text.
  void SetModuleStatus(const char* text, const std::string& toolTip = std::string());

  // The worker and its passes (app/TesmarWorker.cpp).
  void WorkerProc();
  PassEnd FixedPass(bool& found);
  PassEnd SearchPass(bool& found);
  // Called before each combination of the search; false ends the search.
  bool SearchStep(const modlink::SearchStep& step);
  PassEnd WatchPass();
  modlink::Error SetLineNow();
  // What ends the worker: a lost port, or a stop (closing, or the port given up already).
  static bool Ends(modlink::Error error);
  PassEnd EndOn(modlink::Error error);
  void ClosingExit();
  void LosePort();
  void GiveUpPort(const char* portText);
  // Waits between passes; a close or a button's exchange ends the wait early.
  bool WorkerWait(int ms);

  // The exchanges on the worker's thread (app/TesmarCommands.cpp).
  PassEnd Probe(bool& found);
  PassEnd RunCommands();
  PassEnd ReadInfoNow();
  PassEnd ReadSettingsNow();
  PassEnd WriteNow(const proto::Record& values);
  // Store and show an identity reply; show a settings record.
  void DecodeIdentityReply(const proto::Identity& identity);
  void DecodeSettingsReply(const proto::Record& settings);
  // m_serial, and in search mode drop-downs 1009 and 1010, follow the line in use.
  void FollowLine();

  std::thread::id m_threadId;
  std::unique_ptr<modlink::ModuleLink> m_link;  // the open port's module; the worker's alone
  std::mutex m_serialMutex;      // guards m_serial and m_idReply while a worker runs
  std::mutex m_commandMutex;     // guards the three members below
  std::deque<Command> m_commands;
  bool m_acceptCommands = false;  // a worker holds the port and takes buttons' exchanges
  std::atomic<bool> m_commandPending{false};
  std::atomic<bool> m_joining{false};  // the worker is being joined: end every wait
  std::atomic<bool> m_workerRunning{false};
  bool m_givenUp = false;  // the worker's own: it has closed the port and reset the window
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
  WorkerUiQueue m_uiQueue{*svc_.dispatcher, m_alive};
  // The dialog's view of its controls: direct on the user-interface thread, queued from the
  // worker's.
  ThreadSafeUi ui_{*svc_.ui, m_uiQueue};
  // ---- end of the module link's section ------------------------------------------------------
};
