#include "cli/Cli.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/Command.h"
#include "cli/Report.h"
#include "cli/Runner.h"
#include "config/ExeDir.h"
#include "config/FileNames.h"
#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "config/RunPlaces.h"
#include "config/TypeList.h"

#ifndef TESMAR_VERSION
#define TESMAR_VERSION "unknown"
#endif

namespace cli {
namespace {

constexpr char kProgram[] = "tesmar-cli";
constexpr char kClearLine[] = "\r\033[K";

int Refuse(const System& s, const std::string& message, int status) {
  *s.err << kProgram << ": " << message << "\n";
  if (status == kBadInput) *s.err << "Try '" << kProgram << " --help'.\n";
  return status;
}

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

// The profile of --profile, of --type, or of the type that the type list selects.
bool LoadProfile(const Command& c, ModuleProfile& profile, std::string& error) {
  std::string path = c.profile;
  if (path.empty()) {
    const std::string dir = FilesDir(c);
    std::string name = c.type;
    if (name.empty()) {
      cfg::TypeListFile list;
      if (!cfg::ReadTypeList(dir + cfg::kTypeListFile, list)) {
        error = "cannot read " + dir + cfg::kTypeListFile + "; give --type or --profile";
        return false;
      }
      name = GbkToUtf8(list.selType);
      if (name.empty()) {
        error = dir + cfg::kTypeListFile + " selects no module type; give --type or --profile";
        return false;
      }
    }
    if (!cfg::IsPlainFileName(name)) {
      error = "module type " + name + ": not a file name";
      return false;
    }
    path = dir + name + cfg::kProfileExtension;
  }
  if (!cfg::ReadModuleProfile(path, profile)) {
    error = "cannot read the module profile " + path;
    return false;
  }
  return true;
}

// The changes of --from and then --set (so that --set wins), checked against the profile.
bool LoadChanges(const Command& c, const ModuleProfile& profile, Changes& changes,
                 std::string& error) {
  if (!c.from.empty() && !AddSavedFile(profile, c.from, changes, error)) return false;
  for (const auto& set : c.sets)
    if (!AddSetting(profile, set.first, set.second, changes, error)) return false;
  if (changes.empty()) {
    error = c.from + ": holds none of the module settings";
    return false;
  }
  if (proto::BuildWriteRequest(profile, proto::Record{}).empty()) {
    error = "the module profile's header is too long for a write request";
    return false;
  }
  return true;
}

int ListPorts(const Command& c, const System& s) {
  PortNames names;
  int count = 0;
  if (s.ports->EnumSerialPorts(names, count) != 1)
    return Refuse(s, "cannot read the list of serial ports", kPortFailed);
  std::vector<std::pair<std::string, PortInfo>> ports;
  for (int i = 0; i < count; ++i) {
    PortInfo info;
    s.ports->FindPort(PortNumberOf(names[i]), info);
    ports.emplace_back(names[i], info);
  }
  if (c.json) {
    for (const auto& p : ports) *s.out << PortJson(p.first, p.second) << "\n";
  } else {
    for (const std::string& line : PortLines(ports)) *s.out << line << "\n";
  }
  return kOk;
}

std::string ProgressText(const Progress& p) {
  std::string text;
  if (p.total > 1) text = std::to_string(p.done) + "/" + std::to_string(p.total) + " ports done";
  if (!p.step.empty()) text += (text.empty() ? "" : "  ") + std::string("searching ") + p.step;
  return text;
}

// The trace that --trace asks for: none, standard error, or a file of its own.
struct TraceOutput {
  std::ofstream file;
  std::unique_ptr<TraceLog> log;

  bool Open(const std::string& where, std::ostream& err) {
    if (where == "-") {
      log = std::make_unique<TraceLog>(err);
    } else if (!where.empty()) {
      file.open(std::filesystem::u8path(where), std::ios::binary | std::ios::trunc);
      if (!file) return false;
      log = std::make_unique<TraceLog>(file);
    }
    return true;
  }
};

// Runs the job on the targets with the options of the command line; draws the progress line.
std::vector<PortResult> RunTargets(const Command& c, const System& s, const Job& job,
                                   const std::vector<Target>& targets, TraceLog* trace) {
  RunOptions options;
  options.fast = !c.fullWaits;
  options.trace = trace;
  options.interrupted = s.interrupted;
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

int RunModules(const Command& c, const System& s) {
  std::string error;
  Job job;
  job.verb = c.verb;
  if (!LoadProfile(c, job.profile, error)) return Refuse(s, error, kBadInput);
  if (c.verb == Verb::Write && !LoadChanges(c, job.profile, job.changes, error))
    return Refuse(s, error, kBadInput);
  job.line = c.line;
  // A line given on the command line is the module's: no search for the profile's sake.
  job.searchFirst = c.verb != Verb::Search && !c.lineGiven &&
                    modlink::FindingOf(job.profile) == modlink::Finding::Search;
  std::vector<Target> targets;
  int status = kOk;
  if (!ResolveTargets(c.ports, *s.ports, targets, error, status)) return Refuse(s, error, status);
  TraceOutput trace;
  if (!trace.Open(c.trace, *s.err))
    return Refuse(s, "cannot write the trace file " + c.trace, kBadInput);

  const std::vector<PortResult> results = RunTargets(c, s, job, targets, trace.log.get());
  if (c.json) {
    for (const PortResult& r : results) *s.out << ResultJson(c.verb, job.profile, r) << "\n";
  } else {
    for (const std::string& line : ResultLines(c.verb, job.profile, results)) *s.out << line << "\n";
  }
  s.out->flush();
  for (const PortResult& r : results) status = std::max(status, r.status());
  return status;
}

}  // namespace

int Run(const std::vector<std::string>& args, const System& s) {
  Command c;
  std::string error;
  const bool parsed = ParseCommand(args, c, error);
  text::SetCurrent(c.language.empty() ? s.language
                                      : text::FromLocaleName(c.language, text::Lang::En));
  if (!parsed) return Refuse(s, error, kBadInput);
  if (c.help) {
    *s.out << Usage();
    return kOk;
  }
  if (c.version) {
    *s.out << kProgram << " " << TESMAR_VERSION << "\n";
    return kOk;
  }
  if (c.verb == Verb::Ports) return ListPorts(c, s);
  return RunModules(c, s);
}

}  // namespace cli
