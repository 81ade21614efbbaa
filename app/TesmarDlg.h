#pragma once
// The main dialog: all of the program's state and the handlers of its commands. It reaches its
// controls only through UiOps, so it runs the same against the Qt window and the tests' fake.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/UiDispatch.h"
#include "app/UiOps.h"
#include "config/ModuleProfile.h"
#include "link/Clock.h"
#include "link/ModuleSession.h"
#include "link/PortList.h"
#include "link/SerialLibrary.h"
#include "link/SerialParams.h"
#include "link/Settings.h"
#include "link/Station.h"
#include "res/Texts.h"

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
  // Every exchange takes the protocol's whole waits (--full-waits), instead of ending as soon as
  // the reply is whole.
  bool fullWaits = false;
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
  // The system's ports may have changed: a device came or went (the window's port watch, or
  // WM_DEVICECHANGE, says so). The port list is read again at once and refilled when it differs:
  // the selection stays while its port is listed; while the port is closed, a port that has come
  // since the last listing is selected (the user just plugged it in); when the selected port went,
  // the first is selected, as "刷新" does. While a port is open nothing changes: the list is read
  // again once the port is given up.
  void OnPortsChanged();
  void OnReadInfo();
  void OnReadSettings();
  void OnWriteSettings();
  void OnSave();
  // 文件 > 打开设置文件: the module settings of a settings file chosen in the file dialog go into
  // the fields; a value that the module type cannot take is shown and marked as refused, as a
  // typed one is at 写入. The serial line's settings of the file are not used. The module status
  // then says that the fields come from the file, and the title names it. Both settings files'
  // dialogs start in the user's documents, then where the last settings file was.
  void OnOpenSettingsFile();
  // 文件 > 设置文件另存为: the fields, checked as 写入 checks them (a refused one is marked and
  // nothing is saved), into a settings file chosen in the file dialog, in the form that
  // `tesmar-cli write --from` reads; the other lines of a file already there are kept. A field
  // that holds no value read or typed (the "0" that a start without saved settings shows) is no
  // refusal: when the module type cannot take it, it is left out of the file. The title then
  // names the file.
  void OnSaveSettingsFile();
  void OnClockTick(int timerId);
  void OnHelpDocument();
  // Stops a running worker and closes the port; the window calls it when it closes.
  void Shutdown();

  // Readers of the files beside the executable; 1 on success.
  int ReadSelectedType();
  int ReadModuleProfile();
  int ReadSavedSettings();
  int ReadSupportInfo();

  // ---- What the production window takes of the main window (app/TesmarStation.cpp) -----------

  // Why a station's job cannot be had: the box's text, and its details (the values refused, or
  // the file and the system's reason).
  struct JobRefusal {
    text::Id why = text::Id::ProdFieldsRefused;
    std::string details;
  };
  // The station's job from the module fields, checked as 写入 checks them: the module type's
  // profile, the line of the line drop-downs (searched for when the module type searches), and
  // all seven settings. False when a value is refused: each refused field is marked, as at 写入.
  bool StationJobFromFields(station::Job& job, JobRefusal& refusal);
  // The same with the settings that a settings file gives (link/SettingsFile.h, as `tesmar-cli
  // --from` reads it), the others left as each module has them. False when the file cannot be
  // read, holds no module setting, or holds a value that the module type cannot take.
  bool StationJobFromFile(const std::string& path, station::Job& job, JobRefusal& refusal);
  // While a station owns the ports the window's own port is closed (given up first when it is
  // open) and 打开, both 读取, 写入 and the line drop-downs are disabled; they are enabled again
  // when it no longer does.
  void SetStationOwnsPorts(bool owns);
  bool stationOwnsPorts() const { return m_stationOwnsPorts; }
  // A port as the port lists show it: "COM3: /dev/ttyUSB0 — description", or its name alone
  // when the system tells nothing of it.
  static std::string PortEntry(const PortEnumerator& ports, const std::string& name);

  // State the tests and the window look at.
  const std::string& exeDir() const { return m_exeDir; }
  const std::string& selType() const { return m_selType; }
  const ModuleProfile& profile() const { return m_profile; }
  const SerialParams& serial() const { return m_serial; }
  // The run flag: from a successful opening until the port is given up.
  bool portOpen() const { return m_session && m_session->isOpen(); }

 private:
  int InitSerialLists();
  int InitModuleLists();
  // Reads the system's port list into m_portNames and m_portCount; 1 when it was read.
  int EnumSerialPorts();
  // Appends the listed ports to the port drop-down, each with its device beside its name and as
  // its tool tip.
  void FillPortList();
  // The name ("COMn") of the port selected in the port list; empty when none is.
  std::string SelectedPortName();
  // Selects the listed port of this name; the first port when none has it.
  void SelectPortByName(const std::string& name);
  // OnPortsChanged's work, on a closed port.
  void FollowPorts();
  void ErrorBox(text::Id message);
  // A module setting's field as 写入 reads it: an edit's text, a list's selected entry.
  std::string FieldText(const settings::Setting& s);
  // True while the field still shows what the program put there at start: no module, settings
  // file or saved settings gave it a value, and the user typed none.
  bool HoldsNoValue(const settings::Setting& s);
  // Where the settings files' dialogs start: the last file, else the user's documents.
  std::string SettingsFileStart() const;
  // The window's title, naming the settings file that the fields were last loaded from or saved
  // to.
  void ShowSettingsFileInTitle();

  DlgServices svc_;
  UiOps& ui_{*svc_.ui};  // every call on the user-interface thread

  std::time_t m_now = 0;
  int m_timerId = 0;
  std::string m_selType;
  ModuleProfile m_profile;
  SerialParams m_serial;
  int32_t m_baudTable[modlink::kRateCount] = {};
  int32_t m_dataBitsTable[modlink::kDataBitsCount] = {};
  int32_t m_stopBitsTable[modlink::kStopBitsCount] = {};
  const char* m_parityNames[modlink::kParityCount] = {};
  uint8_t m_idReply[48] = {};
  PortNames m_portNames;
  int m_portCount = 0;
  std::vector<std::string> m_portTips;  // the tool tips of the listed ports, in list order
  bool m_portsStale = false;  // the ports changed while the port was open
  // The folder of the text files: beside the executable when the program runs portable, the
  // user's settings folder when it is installed (config/RunPlaces.h).
  std::string m_exeDir;
  std::string m_manualDir;  // the folder of help.pdf
  std::string m_settingsFile;  // the settings file last opened or saved, where dialogs start
  // What the program put in each module setting's field at start, until a value came; none
  // once the field was given one.
  std::array<std::optional<std::string>, settings::kCount> m_placeholders;
  bool m_stationOwnsPorts = false;
  // The line and search mode of a station's job, from the line drop-downs and the profile.
  void StationLine(station::Job& job);

  // ---- Module link: opening the port, the read and write buttons ----------------------------
  // (app/TesmarLink.cpp, app/TesmarEvents.cpp)
  //
  // From a successful opening until the port is given up, the module session's worker owns the
  // port (link/ModuleSession.h). The buttons hand their exchanges to it, so they never hold up
  // the window; what it reports is posted to the user-interface thread and shown there.
 public:
  // Sets button 1001 to "打开" and enables the five line drop-downs.
  void ResetPortControls();

  // True from a successful opening until the worker has ended.
  bool workerRunning() const { return m_session && m_session->running(); }
  const uint8_t* idReply() const { return m_idReply; }

 private:
  // The session's reports, turned into what the window shows (app/TesmarEvents.cpp). Each is
  // called on the worker's thread and posts its work to the user-interface thread.
  class SessionEvents : public modlink::SessionListener {
   public:
    explicit SessionEvents(CTesmarDlg& dlg) : dlg_(dlg) {}
    void OnSearching() override;
    void OnSearchStep(const modlink::SearchStep& step) override;
    void OnSearchOver() override;
    void OnFound(const proto::Identity& identity, const proto::Record& settings) override;
    void OnIdentity(modlink::Error error, const proto::Identity& identity) override;
    void OnSettings(modlink::Error error, const proto::Record& settings) override;
    void OnWriteSent() override;
    void OnWritten(const modlink::WriteResult& result, const modlink::Line& line) override;
    void OnCommandDone() override;
    void OnGivenUp(modlink::GiveUp why) override;
    void OnPortsChanged() override;

   private:
    void Post(std::function<void()> work);
    CTesmarDlg& dlg_;
  };

  // User-interface thread (app/TesmarLink.cpp).
  void OpenPort();
  void ClosePort();
  void FillLineCodes();
  // Model, version and serial number shown empty, and the kept identity reply cleared.
  void ClearIdentity();
  void EnableLineControls(bool enabled);
  // Buttons 1001 to 1004: disabled while a button's exchange waits or runs.
  void EnableCommandButtons(bool enabled);
  // Ends the worker and applies everything it had to say.
  void JoinWorker();
  // Marks each refused field and names it, with the values it takes, in the tool tips.
  void ShowRefusals(const std::vector<settings::Id>& refused);
  // Marks each refused field with its tool tip; the tips, one a line.
  std::string MarkRefusals(const std::vector<settings::Id>& refused);
  // Label 1006 and its tool tip, always set together so that no tip outlives its text.
  void SetModuleStatus(const char* text, const std::string& toolTip = std::string());

  // What the session reports, on the user-interface thread (app/TesmarEvents.cpp).
  void ShowSearchStep(const modlink::SearchStep& step);
  void ShowWritten(const modlink::WriteResult& result, const modlink::Line& line);
  void GiveUpPort(modlink::GiveUp why);
  // Store and show an identity reply; show a settings record.
  void DecodeIdentityReply(const proto::Identity& identity);
  void DecodeSettingsReply(const proto::Record& settings);
  // Selects the entry of a drop-down whose text is text; none when no entry has it.
  void SelectValue(int id, const std::string& text);
  // m_serial, and in search mode drop-downs 1009 and 1010, follow the line in use.
  void FollowLine(const modlink::Line& line);

  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
  // The session's reports wait here until the user-interface thread applies them; a new opening
  // first applies everything the last worker had to say.
  UiQueue m_uiQueue{*svc_.dispatcher, m_alive};
  SessionEvents m_events{*this};
  // Made at the first opening, from the serial library and the clock of the services.
  std::unique_ptr<modlink::ModuleSession> m_session;
  // ---- end of the module link's section ------------------------------------------------------
};
