// The production window's logic. The station runs on a worker thread of its own; what it tells
// (link/Station.h's Listener) is posted to the user-interface thread and shown there, in the order
// told. Every control is changed on the user-interface thread only.
#include "app/ProductionDlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <thread>
#include <vector>

#include "app/TesmarDlg.h"
#include "config/Gbk.h"
#include "link/Journal.h"
#include "link/OpenError.h"
#include "link/PortReport.h"
#include "link/Station.h"
#include "link/StationRecord.h"
#include "res/Resource.h"
#include "res/Texts.h"

using text::Id;

namespace {

// The last records that the window keeps (older ones are in the journal).
constexpr size_t kKeptRecords = 200;

// Both enums' values are the indexes of the entries that InitDialog adds, in that order.
enum Source { kFromMain = 0, kFromFile = 1 };
enum PortsMode { kChosenPorts = 0, kAllPorts = 1 };

// The controls that choose what a run does: locked while it runs.
constexpr int kChoices[] = {res::IDC_PROD_SOURCE, res::IDC_PROD_FILE, res::IDC_PROD_BROWSE,
                            res::IDC_PROD_PORTS_MODE, res::IDC_PROD_PORT_LIST,
                            res::IDC_PROD_REFUSE};

// Example: a record at 9:05:07 shows as "09:05:07"; the 16-byte buffer holds the eight characters.
std::string TimeOfDay(int64_t atMs) {
  const std::tm local = modlink::TimeParts(atMs, false);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return buffer;
}

std::string SerialShown(const std::string& serial) {
  // A blank serial number shows as a fixed text instead of its bytes.
  return station::BlankSerial(serial) ? text::T(Id::ProdBlankSerial) : text::Visible(serial);
}

// A record as a line of the last records: its time, port, serial number and outcome, and why a
// module failed in the words the station's report uses.
std::string RecordLine(const ModuleProfile& profile, const station::Record& r) {
  std::string outcome;
  switch (r.result) {
    case station::Record::Result::Programmed: outcome = text::T(Id::ProdPass); break;
    case station::Record::Result::AlreadySet: outcome = text::T(Id::ProdPassAlreadySet); break;
    case station::Record::Result::Failed: {
      // A refused module is explained by the station's detail alone. Any other failure is
      // explained by the port's error text, with the detail, if any, added after it.
      std::string why = r.refusal != station::Record::Refusal::None
                            ? station::Detail(profile, r, text::Current())
                            : modlink::ErrorText(r.port);
      const std::string more = r.refusal == station::Record::Refusal::None
                                   ? station::Detail(profile, r, text::Current())
                                   : std::string();
      if (!more.empty()) why = text::F(Id::CliWithDetail, {why, more});
      outcome = text::F(Id::CliStationFailedLine, {why});
      break;
    }
  }
  // A record refused as a repeat gets no seen-before note.
  if (r.seen && r.refusal != station::Record::Refusal::Repeat)
    outcome = text::F(Id::CliStationSeenBefore, {outcome, station::SeenText(*r.seen, text::Current())});
  // Blank as the module sent it (0xFF bytes are no text).
  const std::string sent = r.port.identity ? r.port.identity->serialNo : std::string();
  // Only a serial that is not blank is converted from GBK.
  const std::string serial = SerialShown(station::BlankSerial(sent) ? sent : GbkToUtf8(sent));
  return text::F(Id::ProdRecord, {TimeOfDay(r.atMs), text::Visible(r.port.target.name), serial,
                                  text::Visible(outcome)});
}

// The settings that a job writes, one line: each setting's caption and value.
std::string JobText(const station::Job& job) {
  std::string list;
  for (const settings::Setting& s : settings::All()) {
    // Only the settings the job gives appear, each as caption and value, with two spaces between
    // them.
    if (!job.changes.given[static_cast<size_t>(s.id)]) continue;
    std::string value = settings::Text(job.profile, s.id, job.changes.values);
    if (s.kind == settings::Kind::Frequency) value += " MHz";
    if (s.kind == settings::Kind::Power) value += " dBm";
    list += (list.empty() ? "" : "  ") + text::Tr(s.caption) + value;
  }
  return text::F(Id::ProdWhat, {list});
}

}  // namespace

// Does the work of CProductionDlg. It is the station's listener, and every listener call turns
// what it is told into values and posts a closure to the user-interface queue, where the window's
// state and controls change. The run's state is held in fields that only the user-interface thread
// touches, except profile_, which the station's thread reads.
class CProductionDlg::Impl : public station::Listener {
 public:
  // svc_ is a copy of the services; ui_ is bound to services.ui itself, which must outlive this
  // object.
  explicit Impl(const ProductionServices& services) : svc_(services), ui_(*services.ui) {}
  // The window may be gone: the run is stopped and waited for, and nothing more is shown.
  ~Impl() override {
    // queue_ and CloseWindow's closures hold only weak references to alive_, so resetting it first
    // keeps the worker's final posted Ended from running on a dying object.
    alive_.reset();  // turns posted later do nothing
    // Stop makes Run return, so the worker's join below can end.
    if (station_) station_->Stop();
    if (worker_.joinable()) worker_.join();
    if (counter_.joinable()) counter_.join();
  }

  void InitDialog() {
    ui_.ResetList(res::IDC_PROD_SOURCE);
    ui_.AddEntry(res::IDC_PROD_SOURCE, text::T(Id::ProdFromMain));
    ui_.AddEntry(res::IDC_PROD_SOURCE, text::T(Id::ProdFromFile));
    // Each run starts from the fields of the main window and from the chosen ports, with repeats
    // not refused.
    ui_.SelectIndex(res::IDC_PROD_SOURCE, kFromMain);
    ui_.ResetList(res::IDC_PROD_PORTS_MODE);
    ui_.AddEntry(res::IDC_PROD_PORTS_MODE, text::T(Id::ProdPortsChosen));
    ui_.AddEntry(res::IDC_PROD_PORTS_MODE, text::T(Id::ProdPortsAll));
    ui_.SelectIndex(res::IDC_PROD_PORTS_MODE, kChosenPorts);
    ui_.SetChecked(res::IDC_PROD_REFUSE, false);
    FillPorts();
    ShowBoard();
    ShowTotals();
    ShowWhat();
    EnableControls();
  }

  void OnCommand(int id) {
    switch (id) {
      case res::IDC_PROD_START: Start(); break;
      case res::IDC_PROD_STOP: Stop(); break;
      case res::IDC_PROD_BROWSE: Browse(); break;
      case res::IDC_PROD_SOURCE:
        ShowWhat();
        EnableControls();
        break;
      case res::IDC_PROD_PORTS_MODE: EnableControls(); break;
      case res::IDCANCEL:
        // Closing with the cancel command goes through OnClose, so a running station is stopped
        // first.
        if (OnClose()) CloseWindow();
        break;
      default: break;
    }
  }

  bool OnClose() {
    // While a run is going, the close is put off: the station is told to stop, and Ended closes
    // the window once the run is over.
    if (!running_) return true;
    closeWhenEnded_ = true;
    Stop();
    return false;
  }

  void OnPortsChanged() {
    // The port list stays as it is while a run uses the ports; Ended refills it afterwards.
    if (!running_) FillPorts();
  }

  void Shutdown() {
    // Unlike the destructor, alive_ is kept, so the turns still queued, Ended among them, run in
    // Drain.
    closeWhenEnded_ = false;  // the window is going anyway
    if (station_) station_->Stop();
    if (worker_.joinable()) worker_.join();
    if (counter_.joinable()) counter_.join();
    queue_.Drain();  // the run's end among what it had to say
  }

  bool running() const { return running_; }

  // ---- The station's listener: on the station's thread, posted ------------------------------
  bool OnRecord(const station::Record& record, const station::Totals& totals) override {
    // The line is built on the station's thread, so the closure gets copies, not the record.
    const std::string line = RecordLine(profile_, record);
    const std::string port = record.port.target.name;
    const auto result = record.result;
    queue_.Post([this, line, port, result, totals] {
      lastResult_[port] = result;
      AddRecordLine(line);
      totals_ = totals;
      // runRows_ counts this run's records for the journal's row count in ShowJournal.
      ++runRows_;
      ShowTotals();
      ShowJournal();
      ShowBoard();
      // Only a failure plays the sound; a pass or an already-set module is silent.
      if (result == station::Record::Result::Failed) ui_.PlaySound(UiOps::Sound::Failure);
    });
    // Always true: the window never asks the station to stop from here.
    return true;
  }

  void OnPortEvent(const station::PortEvent& event) override {
    std::string what;
    switch (event.kind) {
      case station::PortEvent::Kind::NotThere: what = text::T(Id::CliStationNotThere); break;
      case station::PortEvent::Kind::Unusable:
        what = text::F(Id::CliStationTryingAgain, {serialerr::Describe(event.failure)});
        break;
      case station::PortEvent::Kind::Usable: what = text::T(Id::CliStationUsable); break;
    }
    const std::string line = TimeOfDay(event.atMs) + "  " + text::Visible(event.name) + "  " + what;
    // A port event only adds a line; the board changes through OnPorts.
    queue_.Post([this, line] { AddRecordLine(line); });
  }

  void OnPorts(const std::vector<station::PortState>& ports) override {
    queue_.Post([this, ports] {
      // Each call replaces the whole board state with the station's latest list.
      ports_ = ports;
      ShowBoard();
    });
  }

 private:
  // ---- The user-interface thread ---------------------------------------------------------------
  void FillPorts() {
    // The choices stay with their ports.
    std::vector<std::string> chosen;
    // The choices are remembered by port name before the list is rebuilt. A port that moved keeps
    // its choice, and one that is gone drops it.
    for (size_t i = 0; i < portNames_.size(); ++i)
      if (ui_.IsEntryChosen(res::IDC_PROD_PORT_LIST, static_cast<int>(i))) chosen.push_back(portNames_[i]);
    portNames_.clear();
    ui_.ResetList(res::IDC_PROD_PORT_LIST);
    PortNames names;
    int count = 0;
    PortEnumerator* ports = svc_.station.ports;
    // No enumerator, or an enumeration that does not return 1, leaves the list empty.
    if (ports == nullptr || ports->EnumSerialPorts(names, count) != 1) count = 0;
    for (int i = 0; i < count; ++i) {
      const std::string name = names[static_cast<size_t>(i)];
      portNames_.push_back(name);
      ui_.AddEntry(res::IDC_PROD_PORT_LIST, CTesmarDlg::PortEntry(*ports, name));
      for (const std::string& c : chosen)
        if (c == name) ui_.ChooseEntry(res::IDC_PROD_PORT_LIST, i, true);
    }
  }

  bool FromFile() { return ui_.SelectedIndex(res::IDC_PROD_SOURCE) == kFromFile; }

  void EnableControls() {
    // Every choice is locked during a run. When idle, the file controls then depend on the source,
    // and the port list on the mode.
    for (int id : kChoices) ui_.Enable(id, !running_);
    if (!running_) {
      ui_.Enable(res::IDC_PROD_FILE, FromFile());
      ui_.Enable(res::IDC_PROD_BROWSE, FromFile());
      ui_.Enable(res::IDC_PROD_PORT_LIST,
                 ui_.SelectedIndex(res::IDC_PROD_PORTS_MODE) != kAllPorts);
    }
    ui_.Enable(res::IDC_PROD_START, !running_);
    // Stop is offered only once per run, until the station has been asked to stop.
    ui_.Enable(res::IDC_PROD_STOP, running_ && !stopping_);
  }

  // The settings line: the job of the last run, else what the source gives.
  void ShowWhat() {
    std::string what;
    // The settings file is read and checked again on each call, so the line shows its current
    // contents or why it is refused.
    if (!FromFile()) {
      what = text::F(Id::ProdWhat, {text::T(Id::ProdFromMain)});
    } else if (file_.empty()) {
      what = text::T(Id::ProdWhatNoFile);
    } else if (svc_.main != nullptr) {
      station::Job job;
      CTesmarDlg::JobRefusal refusal;
      what = svc_.main->StationJobFromFile(file_, job, refusal) ? JobText(job)
                                                                : text::T(refusal.why);
    }
    ui_.SetText(res::IDC_PROD_WHAT, what);
    ui_.SetToolTip(res::IDC_PROD_WHAT, what);
  }

  void Browse() {
    const std::string path = ui_.ChooseFile(UiOps::FileDialog::OpenSettings, file_);
    // An empty path means the dialog was cancelled, and the earlier file stays.
    if (path.empty()) return;
    file_ = path;
    ui_.SetText(res::IDC_PROD_FILE, path);
    ShowWhat();
  }

  void Refused(text::Id why, const std::string& details) {
    ui_.MessageBoxWithDetails(text::T(why), text::T(Id::ProdTitle), UiOps::Icon::Exclamation,
                              details);
  }

  void Start() {
    // Every refusal below returns before any run state changes, so a refused start leaves the
    // window as it was.
    if (running_ || svc_.main == nullptr) return;
    station::Options options;
    CTesmarDlg::JobRefusal refusal;
    if (FromFile()) {
      if (file_.empty()) return Refused(Id::ProdNoFile, {});
      if (!svc_.main->StationJobFromFile(file_, options.job, refusal))
        return Refused(refusal.why, refusal.details);
    } else if (!svc_.main->StationJobFromFields(options.job, refusal)) {
      return Refused(refusal.why, refusal.details);
    }
    if (ui_.SelectedIndex(res::IDC_PROD_PORTS_MODE) == kAllPorts) {
      // The single "all" tells the station to use every port.
      options.ports = {"all"};
    } else {
      for (size_t i = 0; i < portNames_.size(); ++i)
        if (ui_.IsEntryChosen(res::IDC_PROD_PORT_LIST, static_cast<int>(i)))
          options.ports.push_back(portNames_[i]);
      if (options.ports.empty()) return Refused(Id::ProdNoPortChosen, {});
    }
    // With no journal given, the default path is used; a system that names no folder for it
    // refuses the start.
    const std::string where = svc_.journal.empty() ? journal::DefaultJournalPath() : svc_.journal;
    if (where.empty()) return Refused(Id::ProdNoJournalFolder, {});
    std::string error;
    journal_ = journal::OpenStationJournal(where, error);
    if (!journal_) {
      ui_.MessageBox(text::F(Id::CliJournalCannotOpen, {error}), text::T(Id::ProdTitle),
                     UiOps::Icon::Error);
      return;
    }
    // profile_ is set before the worker starts and stays fixed until the next start, because
    // OnRecord reads it on the station's thread.
    profile_ = options.job.profile;
    options.refuseRepeats = ui_.IsChecked(res::IDC_PROD_REFUSE);
    // The station holds a raw pointer to journal_, which Ended releases only after the worker has
    // been joined.
    options.journal = journal_.get();
    options.station = svc_.stationName;

    ui_.SetText(res::IDC_PROD_WHAT, JobText(options.job));
    ui_.SetToolTip(res::IDC_PROD_WHAT, JobText(options.job));
    // Paired with the false in Ended, so the main window leaves the ports to the station for
    // exactly the run.
    svc_.main->SetStationOwnsPorts(true);
    running_ = true;
    stopping_ = false;
    totals_ = station::Totals{};
    lastResult_.clear();
    ports_.clear();
    // -1 shows the row count as "-" until the counter thread posts its count.
    rowsBefore_ = -1;
    runRows_ = 0;
    ShowTotals();
    ShowJournal();
    ShowBoard();
    EnableControls();
    // station_ must exist before the worker starts, because the thread's first step calls Run on
    // it.
    station_ = std::make_unique<station::Station>(options, svc_.station, *this);
    worker_ = std::thread([this] {
      const station::Totals totals = station_->Run();
      // Posting Ended is the worker's last step, so the join in Ended waits only for the thread to
      // finish.
      queue_.Post([this, totals] { Ended(totals); });
    });
    // The journal's rows of this station from before the run are counted beside it, over a
    // connection of their own, so that a long journal holds up neither the window nor the
    // station.
    const int64_t startMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    counter_ = std::thread([this, where, startMs, stationName = svc_.stationName] {
      std::string listError;
      int64_t before = -1;
      if (auto reader = journal::OpenJournalToRead(where, listError)) {
        journal::Filter filter;
        filter.station = stationName;
        std::vector<journal::Entry> rows;
        if (reader->List(filter, rows, listError))
          before = std::count_if(rows.begin(), rows.end(),
                                 [startMs](const journal::Entry& e) { return e.atMs < startMs; });
      }
      // If the journal cannot be opened or listed, before stays -1 and the count keeps showing
      // "-".
      queue_.Post([this, before] {
        rowsBefore_ = before;
        ShowJournal();
      });
    });
  }

  void Stop() {
    // Repeated Stop commands do nothing once the stop has been asked for.
    if (!running_ || stopping_) return;
    stopping_ = true;
    station_->Stop();
    ShowTotals();
    EnableControls();
  }

  void Ended(const station::Totals& totals) {
    // The worker has already finished Run; the join waits for the counter thread if it is still
    // counting.
    if (worker_.joinable()) worker_.join();
    if (counter_.joinable()) counter_.join();
    // The station goes before the journal, since the station holds a pointer to it.
    station_.reset();
    journal_.reset();
    totals_ = totals;
    running_ = false;
    stopping_ = false;
    if (svc_.main != nullptr) svc_.main->SetStationOwnsPorts(false);
    ShowTotals();
    ShowBoard();
    EnableControls();
    FillPorts();
    // A journal that failed during the run is reported only after the window shows the run as
    // ended.
    if (totals.journalFailed)
      ui_.MessageBox(text::F(Id::CliJournalCannotWrite, {totals.journalError}),
                     text::T(Id::ProdTitle), UiOps::Icon::Error);
    if (closeWhenEnded_) {
      closeWhenEnded_ = false;
      CloseWindow();
    }
  }

  // Closes the window in a turn of its own, so that a face that ends this dialog as its window
  // closes never does so under one of its handlers.
  void CloseWindow() {
    // Without a close function from the face, nothing is closed.
    if (!svc_.closeWindow) return;
    // If this object is gone before the turn runs, the weak reference fails and close is skipped.
    svc_.dispatcher->Post([alive = std::weak_ptr<int>(alive_), close = svc_.closeWindow] {
      if (alive.lock()) close();
    });
  }

  void AddRecordLine(const std::string& line) {
    // Only the last kKeptRecords lines are kept. The whole text is rewritten and scrolled to its
    // end on each new line.
    records_.push_back(line);
    while (records_.size() > kKeptRecords) records_.pop_front();
    std::string all;
    for (const std::string& r : records_) all += r + "\n";
    ui_.SetText(res::IDC_PROD_RECORDS, all);
    ui_.ScrollToEnd(res::IDC_PROD_RECORDS);
  }

  std::string StateText(const station::PortState& p) {
    using S = station::PortState::State;
    switch (p.state) {
      case S::Waiting: return text::T(Id::CliStationWaiting);
      case S::Working: return text::T(Id::ProdProgramming);
      case S::Done: {
        // lastResult_ is filled by OnRecord in the order told, so a finished port shows whether
        // its last module was already set.
        const auto it = lastResult_.find(p.name);
        return it != lastResult_.end() && it->second == station::Record::Result::AlreadySet
                   ? text::T(Id::ProdPassAlreadySet)
                   : text::T(Id::ProdPass);
      }
      case S::Failed: return text::T(Id::ProdFailed);
      case S::Gone: return text::T(Id::ProdPortGone);
      case S::Unusable: return text::F(Id::ProdUnusable, {p.problem});
      case S::NotThere:
        // The problem text, when there is one, follows the fixed words.
        return p.problem.empty() ? text::T(Id::ProdNotThere)
                                 : text::F(Id::CliWithDetail, {text::T(Id::ProdNotThere), p.problem});
      case S::Stopped: return text::T(Id::ProdStopped);
    }
    return {};
  }

  static UiOps::BoardRow::Tone ToneOf(station::PortState::State state) {
    using S = station::PortState::State;
    using T = UiOps::BoardRow::Tone;
    switch (state) {
      case S::Working: return T::Busy;
      case S::Done: return T::Pass;
      case S::Failed: return T::Fail;
      case S::Gone:
      case S::Unusable:
      case S::NotThere: return T::Problem;
      case S::Waiting:
      case S::Stopped: break;
    }
    // Waiting and stopped ports both show as idle.
    return T::Idle;
  }

  void ShowBoard() {
    using S = station::PortState::State;
    const std::vector<std::string> headings{
        text::T(Id::ProdHeadPort),       text::T(Id::ProdHeadState),
        text::T(Id::ProdHeadSerial),     text::T(Id::ProdHeadProgrammed),
        text::T(Id::ProdHeadAlreadySet), text::T(Id::ProdHeadFailed)};
    std::vector<UiOps::BoardRow> rows;
    for (const station::PortState& p : ports_) {
      UiOps::BoardRow row;
      // A run that has ended leaves no port at work, whatever the port last told.
      const S state = running_ ? p.state : S::Stopped;
      station::PortState shown = p;
      shown.state = state;
      row.tone = ToneOf(state);
      // The serial number is shown only while a module is being handled or has just been handled.
      const bool inHand = state == S::Working || state == S::Done || state == S::Failed;
      row.cells = {text::Visible(p.name),
                   StateText(shown),
                   inHand ? SerialShown(p.serialNo) : std::string(),
                   std::to_string(p.programmed),
                   std::to_string(p.alreadySet),
                   std::to_string(p.failed)};
      rows.push_back(std::move(row));
    }
    ui_.SetBoard(res::IDC_PROD_BOARD, headings, rows);
  }

  void ShowTotals() {
    // The state word follows running_ and stopping_: not running, stopping once Stop has been
    // asked, else running.
    const char* state = !running_   ? text::T(Id::ProdNotRunning)
                        : stopping_ ? text::T(Id::ProdStopping)
                                    : text::T(Id::ProdRunning);
    char perHour[32];
    // The rate is rounded to a whole number: 123.6 shows as "124".
    std::snprintf(perHour, sizeof perHour, "%.0f", totals_.unitsPerHour());
    ui_.SetText(res::IDC_PROD_TOTALS,
                text::F(Id::ProdTotals, {state, std::to_string(totals_.programmed),
                                         std::to_string(totals_.alreadySet),
                                         std::to_string(totals_.failed), perHour}));
  }

  void ShowJournal() {
    // Before the first run there is no journal to name, so the label stays as it is.
    if (!journal_ && journalWhere_.empty()) return;
    // After a run, journal_ is reset but journalWhere_ keeps the last path, so the label still
    // names it.
    if (journal_) journalWhere_ = journal_->Where();
    const std::string rows = rowsBefore_ >= 0 ? std::to_string(rowsBefore_ + runRows_) : "-";
    ui_.SetText(res::IDC_PROD_JOURNAL, text::F(Id::ProdJournal, {text::Visible(journalWhere_), rows}));
  }

  ProductionServices svc_;
  UiOps& ui_;
  // A token whose lifetime marks this object's. It must be declared before queue_, which is built
  // from it and from svc_'s dispatcher.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  UiQueue queue_{*svc_.dispatcher, alive_};

  std::vector<std::string> portNames_;  // the port list's ports, in list order
  std::string file_;                    // the settings file chosen
  // stopping_ holds only while running_ does. closeWhenEnded_ is set by OnClose and cleared by
  // Ended or Shutdown.
  bool running_ = false, stopping_ = false, closeWhenEnded_ = false;
  std::unique_ptr<journal::Journal> journal_;
  std::string journalWhere_;
  // The journal's rows of this station: from before the run (-1 while unknown), and this run's.
  int64_t rowsBefore_ = -1, runRows_ = 0;
  // Both threads are joined in Ended, Shutdown or the destructor before they are destroyed.
  std::thread counter_;
  std::unique_ptr<station::Station> station_;
  std::thread worker_;
  station::Totals totals_;
  std::vector<station::PortState> ports_;
  std::map<std::string, station::Record::Result> lastResult_;  // by port
  std::deque<std::string> records_;
  ModuleProfile profile_;  // the run's: set before the run, read by the station's thread
};

CProductionDlg::CProductionDlg(const ProductionServices& services)
    : impl_(std::make_unique<Impl>(services)) {}
// Defined here, where Impl is complete, so that the unique_ptr can destroy it.
CProductionDlg::~CProductionDlg() = default;
void CProductionDlg::InitDialog() { impl_->InitDialog(); }
void CProductionDlg::OnCommand(int id) { impl_->OnCommand(id); }
bool CProductionDlg::OnClose() { return impl_->OnClose(); }
void CProductionDlg::OnPortsChanged() { impl_->OnPortsChanged(); }
void CProductionDlg::Shutdown() { impl_->Shutdown(); }
bool CProductionDlg::running() const { return impl_->running(); }
