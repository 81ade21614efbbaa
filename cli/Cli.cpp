#include "cli/Cli.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <mutex>

#include "cli/Command.h"
#include "cli/JournalReport.h"
#include "cli/Platform.h"
#include "cli/QueuedWriter.h"
#include "cli/Report.h"
#include "cli/Runner.h"
#include "cli/Watch.h"
#include "config/ExeDir.h"
#include "config/FileNames.h"
#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "config/RunPlaces.h"
#include "config/TextFile.h"
#include "config/TypeList.h"
#include "link/Journal.h"
#include "link/Station.h"

#ifndef TESMAR_VERSION
#define TESMAR_VERSION "unknown"
#endif

namespace cli {
namespace {

using text::Id;

constexpr char kProgram[] = "tesmar-cli";
constexpr char kClearLine[] = "\r\033[K";

// Every message is one line; what it quotes of the user's input, the files or the modules may
// hold control characters, which are shown, not obeyed.
void Say(const System& s, const std::string& message) {
  *s.err << kProgram << ": " << text::Visible(message) << "\n" << std::flush;
}

int Refuse(const System& s, const std::string& message, int status) {
  Say(s, message);
  if (status == kBadInput) *s.err << text::F(Id::CliTryHelp, {HelpCall(Verb::None)}) << "\n";
  return status;
}

// The system's reason for the errno of a failed write; some writes fail without setting it.
std::string WriteReason() { return cfg::SystemReason(errno != 0 ? errno : EIO); }

// Standard output with every write checked: after the first failure nothing more is written,
// and its reason is kept.
class Output {
 public:
  explicit Output(std::ostream& out) : out_(out) {}
  void Line(const std::string& text) { Put(text + "\n"); }
  void Text(const std::string& text) { Put(text); }
  // Flushes what is still buffered: false when anything was lost, reason() says why.
  bool Flush() {
    if (reason_.empty()) {
      errno = 0;
      if (!out_.flush()) reason_ = WriteReason();
    }
    return reason_.empty();
  }
  const std::string& reason() const { return reason_; }

 private:
  void Put(const std::string& text) {
    if (!reason_.empty()) return;
    errno = 0;
    if (!(out_ << text)) reason_ = WriteReason();
  }

  std::ostream& out_;
  std::string reason_;
};

// The folder of the text files: the one given, else the window's own. An installed window that
// has not run yet has not made its folder: the installed starting files stand in for it.
std::string FilesDir(const Command& c) {
  if (!c.configDir.empty()) return ExeDirOr(c.configDir);
  const RunPlaces places = ChooseRunPlaces(CurrentRunEnvironment());
  std::error_code ec;
  const auto typeList = std::filesystem::u8path(places.filesDir + cfg::kTypeListFile);
  if (!places.portable && !std::filesystem::exists(typeList, ec)) {
    return places.defaultsDir;
  }
  return places.filesDir;
}

// "X9.ini: no such file; the known module types: T1, S1", from the type list in dir.
std::string WithKnownTypes(const std::string& message, const std::string& dir) {
  cfg::TypeListFile list;
  if (!cfg::ReadTypeList(dir + cfg::kTypeListFile, list) || list.names.empty()) return message;
  std::vector<std::string> names;
  for (const std::string& name : list.names) names.push_back(GbkToUtf8(name));
  return text::F(Id::CliKnownTypes, {message, ListOf(names)});
}

// The profile of --profile, of --type, or of the type that the type list selects. A file that
// holds no header or codes is no profile: nothing could be sent with it.
bool LoadProfile(const Command& c, ModuleProfile& profile, std::string& error) {
  std::string path = c.profile;
  std::string dir;
  std::string bytes;
  int err = 0;
  if (path.empty()) {
    dir = FilesDir(c);
    std::string name = c.type;
    if (name.empty()) {
      const std::string listPath = dir + cfg::kTypeListFile;
      cfg::TypeListFile list;
      if (!cfg::ReadSmallFile(listPath, bytes, &err)) {
        error = text::F(Id::CliGiveType, {text::F(Id::CliCannotRead, {listPath, ReadReason(listPath, err)})});
        return false;
      }
      cfg::ParseTypeList(bytes, list, 0);
      name = GbkToUtf8(list.selType);
      if (name.empty()) {
        error = text::F(Id::CliGiveType, {text::F(Id::CliNoTypeSelected, {listPath})});
        return false;
      }
    }
    if (!cfg::IsPlainFileName(name)) {
      error = text::F(Id::CliTypeNotFileName, {text::Quoted(name)});
      return false;
    }
    path = dir + name + cfg::kProfileExtension;
  }
  if (!cfg::ReadSmallFile(path, bytes, &err)) {
    error = text::F(Id::CliCannotReadProfile, {path, ReadReason(path, err)});
    if (!c.type.empty()) error = WithKnownTypes(error, dir);
    return false;
  }
  const std::vector<std::string> missing = cfg::MissingProfileKeys(bytes);
  if (!missing.empty()) {
    error = text::F(Id::CliNotAProfile, {path, ListOf(missing)});
    return false;
  }
  cfg::ParseModuleProfile(bytes, profile);
  return true;
}

// The changes of --from and then --set (so that --set wins), checked against the profile.
bool LoadChanges(const Command& c, const ModuleProfile& profile, Changes& changes,
                 std::string& error) {
  if (!c.from.empty() && !AddSavedFile(profile, c.from, changes, error)) return false;
  for (const auto& set : c.sets)
    if (!AddSetting(profile, set.first, set.second, changes, error)) return false;
  if (changes.empty()) {
    error = text::F(Id::CliNoModuleSettings, {c.from});
    return false;
  }
  if (proto::BuildWriteRequest(profile, proto::Record{}).empty()) {
    error = text::T(Id::CliHeaderTooLong);
    return false;
  }
  return true;
}

int ListPorts(const Command& c, const System& s, Output& out) {
  PortNames names;
  int count = 0;
  if (s.ports->EnumSerialPorts(names, count) != 1)
    return Refuse(s, text::T(Id::CliCannotListPorts), kPortFailed);
  std::vector<std::pair<std::string, PortInfo>> ports;
  for (int i = 0; i < count; ++i) {
    PortInfo info;
    s.ports->FindPort(PortNumberOf(names[i]), info);
    ports.emplace_back(names[i], info);
  }
  if (c.json) {
    for (const auto& p : ports) out.Line(PortJson(p.first, p.second));
  } else {
    for (const std::string& line : PortLines(ports)) out.Line(line);
  }
  // The listing holds every device: one beyond the list's room has no COMn, but is named.
  for (const PortInfo& info : s.ports->LeftOut()) {
    Say(s, LeftOutWarning(info));
    if (c.json) out.Line(LeftOutPortJson(info));
  }
  return kOk;
}

std::string ProgressText(const Progress& p) {
  std::string text;
  if (p.total > 1) text = text::F(Id::CliProgressPorts, {std::to_string(p.done), std::to_string(p.total)});
  if (!p.step.empty())
    text += (text.empty() ? "" : "  ") + text::F(Id::CliProgressSearching, {p.step});
  return text::Visible(text);
}

// The trace that --trace asks for: none, standard error, or a file of its own.
class TraceOutput {
 public:
  // False with the reason when the file cannot be opened.
  bool Open(const std::string& where, std::ostream& err, size_t roomBytes, std::string& reason) {
    if (where == "-") {
      log_ = std::make_unique<TraceLog>([&err](std::string_view text, std::string& why) {
        errno = 0;
        if (err << text << std::flush) return true;
        why = WriteReason();
        return false;
      }, roomBytes);
    } else if (!where.empty()) {
      if (!file_.Open(where, reason)) return false;
      log_ = std::make_unique<TraceLog>([this](std::string_view text, std::string& why) {
        return file_.Write(text, why);
      }, roomBytes);
    }
    return true;
  }
  TraceLog* log() { return log_.get(); }
  // Closes the file; empty when the whole trace was written, else why it was not.
  std::string Close() {
    if (!log_) return {};
    std::string reason = log_->Finish();
    std::string closing;
    if (!file_.Close(closing) && reason.empty()) reason = closing;
    return reason;
  }

 private:
  platform::OutputFile file_;
  std::unique_ptr<TraceLog> log_;
};

// Runs the job on the targets with the options of the command line; draws the progress line.
std::vector<PortResult> RunTargets(const Command& c, const System& s, const Job& job,
                                   const std::vector<Target>& targets, TraceLog* trace) {
  RunOptions options;
  options.fast = !c.fullWaits;
  options.trace = trace;
  options.interrupted = s.interrupted;
  options.oneLoop = s.oneLoop;
  options.wakeOnInterrupt = s.wakeOnInterrupt;
  const bool searching = c.verb == Verb::Search || job.searchFirst;
  std::string shown;  // the progress line on the terminal now
  if (s.errIsTerminal && c.trace != "-" && (searching || targets.size() > 1)) {
    options.onTick = [&s, &shown](const Progress& p) {
      const std::string text = ProgressText(p);
      if (text == shown) return;
      *s.err << kClearLine << text << std::flush;
      shown = text;
    };
  }
  TargetPorts runPorts(targets);
  const std::unique_ptr<SerialLibrary> serial = s.makeSerial(runPorts);
  std::vector<PortResult> results = RunAll(job, targets, *serial, *s.clock, options);
  if (!shown.empty()) *s.err << kClearLine << std::flush;
  return results;
}

// --save: the settings that the one port read, into the file. The status of the save.
int Save(const Command& c, const System& s, const ModuleProfile& profile, const PortResult& r) {
  if (!r.ok() || !r.settings) {
    Say(s, text::F(Id::CliSaveNotRead, {c.save}));
    return StatusOf(r);  // the module's failure is what went wrong
  }
  std::string error;
  if (SaveSettings(profile, *r.settings, c.save, c.force, error)) return kOk;
  Say(s, error);
  return kNotWritten;
}

// The work of the command's run: its module type, the changes to write (write, station), the line
// and whether to search first. False with the refusal when it cannot be had.
bool LoadJob(const Command& c, Job& job, std::string& error) {
  // The station writes each module as write does.
  job.verb = c.verb == Verb::Station ? Verb::Write : c.verb;
  if (!LoadProfile(c, job.profile, error)) return false;
  if (job.verb == Verb::Write && !LoadChanges(c, job.profile, job.changes, error)) return false;
  job.line = c.line;
  // A line given on the command line is the module's: no search for the profile's sake.
  job.searchFirst = job.verb != Verb::Search && !c.lineGiven &&
                    modlink::FindingOf(job.profile) == modlink::Finding::Search;
  return true;
}

// Closes the trace: a trace that could not be written whole is told, and the status is then
// kNotWritten.
int CloseTrace(const Command& c, const System& s, TraceOutput& trace, int status) {
  const std::string reason = trace.Close();
  if (reason.empty()) return status;
  Say(s, text::F(Id::CliTraceLost, {c.trace, reason}));
  return kNotWritten;
}

// The station's report: each module's record, and each port that cannot be used, on standard
// output as it comes; a failed module's line in red on a terminal, with the terminal's bell.
// When both standard output and standard error are the terminal, the tally of the ports stands
// below the records, drawn again in place so that it never scrolls; when standard output goes
// elsewhere (a file, a pipe to tee that writes to the same terminal) no tally is drawn, so that
// nothing else writing to the terminal is overdrawn.
// The records wait in a queue of their own (QueuedWriter), so that a reader of standard output
// that stops taking them never holds up the ports: once more waits than the queue's room, the
// station ends. The queue's thread draws the record and the tally after it; the station's thread
// draws the tally itself only while that thread is not drawing.
class StationScreen : public station::Listener {
 public:
  StationScreen(const Command& c, const System& s, const ModuleProfile& profile, Output& out)
      : c_(c), s_(s), profile_(profile), out_(out), tally_(s.errIsTerminal && s.outIsTerminal),
        records_([this](std::string_view text, std::string& reason) { return Write(text, reason); },
                 s.queueRoomBytes) {}

  bool OnRecord(const station::Record& record, const station::Totals&) override {
    std::string line =
        c_.json ? station::RecordJson(profile_, record) : StationLine(profile_, record);
    if (!record.ok() && !c_.json && s_.outIsTerminal) line = kRed + line + kPlain;
    line += "\n";
    if (!record.ok()) {  // the terminal's bell, where a terminal hears it
      if (s_.errIsTerminal) {
        std::lock_guard<std::mutex> lock(screen_);
        *s_.err << '\a' << std::flush;
      } else if (s_.outIsTerminal) {
        line += '\a';
      }
    }
    return records_.Put(line);
  }
  void OnPortEvent(const station::PortEvent& event) override {
    // A queue that overflows ends the run at the next record.
    records_.Put((c_.json ? PortEventJson(event) : PortEventLine(event)) + "\n");
  }
  void OnPorts(const std::vector<station::PortState>& ports) override {
    {
      std::lock_guard<std::mutex> lock(portsMutex_);
      ports_ = ports;
    }
    std::unique_lock<std::mutex> screen(screen_, std::try_to_lock);
    if (!screen.owns_lock()) return;  // the records' thread draws the tally after its record
    Erase();
    Draw();
  }
  // Writes what waits and erases the tally: empty when every record was written, else why not.
  std::string Close() {
    if (s_.writeOutFinishing) s_.writeOutFinishing();
    const std::string lost = records_.Finish();
    std::lock_guard<std::mutex> lock(screen_);
    Erase();
    return lost;
  }

 private:
  static constexpr char kRed[] = "\033[1;31m";
  static constexpr char kPlain[] = "\033[0m";

  // On the records' thread.
  bool Write(std::string_view text, std::string& reason) {
    std::lock_guard<std::mutex> lock(screen_);
    Erase();
    bool written = false;
    if (s_.writeOut) {
      written = s_.writeOut(text, reason);
    } else {
      out_.Text(std::string(text));
      written = out_.Flush();
      if (!written) reason = out_.reason();
    }
    Draw();
    return written;
  }
  void Erase() {
    if (drawn_ == 0) return;
    *s_.err << "\r\033[" << drawn_ << "A\033[J" << std::flush;
    drawn_ = 0;
  }
  void Draw() {
    if (!tally_) return;
    std::vector<station::PortState> ports;
    {
      std::lock_guard<std::mutex> lock(portsMutex_);
      ports = ports_;
    }
    const std::vector<std::string> lines = TallyLines(ports);
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool failed = i < ports.size() && ports[i].state == station::PortState::State::Failed;
      *s_.err << (failed ? kRed : "") << lines[i] << (failed ? kPlain : "") << "\n";
    }
    *s_.err << std::flush;
    drawn_ = static_cast<int>(lines.size());
  }

  const Command& c_;
  const System& s_;
  const ModuleProfile& profile_;
  Output& out_;
  const bool tally_;
  std::mutex portsMutex_;
  std::vector<station::PortState> ports_;
  std::mutex screen_;  // held while the tally or a record is drawn
  int drawn_ = 0;      // tally lines on the terminal now
  QueuedWriter records_;
};

// tesmar-cli station: until interrupted. 1 when any module failed, 3 when a port given could
// never be used, 5 when the journal could not be opened or written.
int RunStationCommand(const Command& c, const System& s, Output& out) {
  std::string error;
  Job job;
  if (!LoadJob(c, job, error)) return Refuse(s, error, kBadInput);
  station::Options o;
  o.job = {job.profile, job.line, job.searchFirst, job.changes};
  o.ports = c.ports;
  o.refuseRepeats = c.refuseRepeats;
  o.fast = !c.fullWaits;
  o.station = c.station.empty() ? s.hostName : c.station;
  // The journal is opened, and read, before any module is found: no module is programmed
  // without a journal to keep its row.
  const std::string where = c.journal.empty() ? journal::DefaultJournalPath() : c.journal;
  if (where.empty()) return Refuse(s, text::T(Id::CliJournalNoFolder), kJournalFailed);
  std::unique_ptr<journal::Journal> book = journal::OpenJournal(where, error);
  std::vector<journal::Entry> some;
  journal::Filter newest;
  newest.limit = 1;
  if (!book || !book->List(newest, some, error))
    return Refuse(s, text::F(Id::CliJournalCannotOpen, {error}), kJournalFailed);
  o.journal = book.get();
  TraceOutput trace;
  std::string reason;
  if (!trace.Open(c.trace, *s.err, s.queueRoomBytes, reason))
    return Refuse(s, text::F(Id::CliCannotOpenTrace, {c.trace, reason}), kBadInput);
  if (TraceLog* log = trace.log()) {
    o.traceFor = [log](const std::string& port) { return log->For(port); };
  }
  // What was written before goes first: the records may bypass the stream.
  if (!out.Flush()) return kNotWritten;
  StationScreen screen(c, s, o.job.profile, out);
  station::System system;
  system.ports = s.ports;
  system.makeSerial = s.makeSerial;
  system.clock = s.clock;
  system.makePortWatch = s.makePortWatch;
  system.oneLoop = s.oneLoop;
  system.interrupted = s.interrupted;
  system.wakeOnInterrupt = s.wakeOnInterrupt;
  const station::Totals totals = station::RunStation(o, system, screen);
  const std::string lost = screen.Close();
  Say(s, StationSummary(totals));
  int status = totals.failed > 0 ? kModuleFailed : kOk;
  if (!totals.neverUsable.empty()) {
    Say(s, text::F(Id::CliStationNeverUsable, {ListOf(totals.neverUsable)}));
    status = kPortFailed;
  }
  if (totals.journalFailed) {
    Say(s, text::F(Id::CliJournalCannotWrite, {totals.journalError}));
    status = kJournalFailed;
  }
  // (A failure of the stream itself is told once the run is over.)
  if (!lost.empty() && out.reason().empty()) {
    Say(s, text::F(Id::CliReportLost, {lost}));
    status = kNotWritten;
  }
  return CloseTrace(c, s, trace, status);
}

int RunModules(const Command& c, const System& s, Output& out) {
  std::string error;
  Job job;
  if (!LoadJob(c, job, error)) return Refuse(s, error, kBadInput);
  std::vector<Target> targets;
  std::vector<PortInfo> leftOut;
  int status = kOk;
  if (!ResolveTargets(c.ports, *s.ports, targets, error, status, &leftOut))
    return Refuse(s, error, status);
  if (!c.save.empty() && targets.size() != 1)
    return Refuse(s, text::F(Id::CliSaveOnePort, {std::to_string(targets.size())}), kBadInput);
  // A file that --save would refuse to replace is refused before anything is sent.
  if (!c.save.empty() && !SaveAllowed(c.save, c.force, error)) return Refuse(s, error, kBadInput);
  TraceOutput trace;
  std::string reason;
  if (!trace.Open(c.trace, *s.err, s.queueRoomBytes, reason))
    return Refuse(s, text::F(Id::CliCannotOpenTrace, {c.trace, reason}), kBadInput);

  // A device that "all" could not take is not worked on: said before the run, a failed result
  // in JSON after the others.
  for (const PortInfo& info : leftOut) Say(s, LeftOutWarning(info));
  const std::vector<PortResult> results = RunTargets(c, s, job, targets, trace.log());
  if (c.json) {
    for (const PortResult& r : results) out.Line(ResultJson(c.verb, job.profile, r));
    for (const PortInfo& info : leftOut) out.Line(LeftOutResultJson(c.verb, info));
  } else {
    for (const std::string& line : ResultLines(c.verb, job.profile, results)) out.Line(line);
  }
  for (const PortResult& r : results) status = std::max(status, StatusOf(r));
  if (!leftOut.empty()) status = std::max(status, static_cast<int>(kPortFailed));
  if (!c.save.empty()) status = std::max(status, Save(c, s, job.profile, results.front()));
  return CloseTrace(c, s, trace, status);
}

// tesmar-cli journal: the entries that the filters take, oldest first.
int ListJournal(const Command& c, const System& s, Output& out) {
  journal::Filter filter;
  filter.serial = c.serial;
  filter.result = c.result;
  filter.station = c.station;
  if (!c.ports.empty()) filter.port = c.ports.front();
  filter.limit = c.last;
  const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  if (!c.since.empty() && !ParseSince(c.since, nowMs, filter.sinceMs))
    return Refuse(s, text::F(Id::CliBadSince, {c.since}), kBadInput);
  const std::string where = c.journal.empty() ? journal::DefaultJournalPath() : c.journal;
  std::string error;
  const std::unique_ptr<journal::Journal> j = journal::OpenJournalToRead(where, error);
  std::vector<journal::Entry> entries;
  if (!j || !j->List(filter, entries, error)) {
    Say(s, error);
    return kBadInput;
  }
  if (c.json) {
    for (const journal::Entry& e : entries) out.Line(JournalJson(e));
  } else if (c.csv) {
    out.Text(JournalCsvHeader());
    for (const journal::Entry& e : entries) out.Text(JournalCsvRow(e));
  } else {
    for (const std::string& line : JournalLines(entries)) out.Line(line);
    if (entries.empty()) Say(s, text::F(Id::CliJournalNoMatch, {j->Where()}));
  }
  return kOk;
}

}  // namespace

int Run(const std::vector<std::string>& args, const System& s) {
  // --lang is read before the rest, so that every message is in its language.
  const std::string language = text::LanguageArgument(args);
  text::SetCurrent(language.empty() ? s.language : text::FromLocaleName(language, text::Lang::En));
  Command c;
  std::string error;
  if (!ParseCommand(args, s.defaultPort, c, error)) return Refuse(s, error, kBadInput);
  Output out(*s.out);
  int status = kOk;
  if (c.help) {
    out.Text(Usage(c.verb));
  } else if (c.version) {
    out.Line(std::string(kProgram) + " " + TESMAR_VERSION);
  } else if (c.verb == Verb::Ports && c.watch) {
    // Each event goes out as it happens: a reader that went (a closed pipe) ends the watch.
    status = WatchPorts(s, c.json, [&out](const std::string& line) {
      out.Line(line);
      return out.Flush();
    }, [&s](const std::string& message) { Say(s, message); }, error);
    if (!error.empty()) return Refuse(s, error, status);
  } else if (c.verb == Verb::Ports) {
    status = ListPorts(c, s, out);
  } else if (c.verb == Verb::Station) {
    status = RunStationCommand(c, s, out);
  } else if (c.verb == Verb::Journal) {
    status = ListJournal(c, s, out);
  } else {
    status = RunModules(c, s, out);
  }
  if (!out.Flush()) {
    Say(s, text::F(Id::CliReportLost, {out.reason()}));
    status = kNotWritten;
  }
  return status;
}

}  // namespace cli
