#include "cli/Report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cerrno>

#include "cli/Json.h"
#include "config/Gbk.h"
#include "config/TextFile.h"
#include "link/OpenError.h"
#include "link/Settings.h"

namespace cli {
namespace {

using modlink::Error;
using text::Id;
using OpenError = SerialLibrary::OpenError;

// Each failure's code for scripts and its word for people.
struct Failure {
  Error error;
  OpenError open;  // for Error::OpenFailed
  const char* code;
  Id word;
};
constexpr Failure kFailures[] = {
    {Error::OpenFailed, OpenError::Missing, "not-found", Id::CliErrorNotFound},
    {Error::OpenFailed, OpenError::Busy, "busy", Id::CliErrorBusy},
    {Error::OpenFailed, OpenError::Permission, "permission", Id::CliErrorPermission},
    {Error::OpenFailed, OpenError::Other, "open-failed", Id::CliErrorOpenFailed},
    {Error::LineNotSet, OpenError::None, "line-not-set", Id::CliErrorLineNotSet},
    {Error::NoReply, OpenError::None, "no-reply", Id::CliErrorNoReply},
    {Error::ShortReply, OpenError::None, "short-reply", Id::CliErrorShortReply},
    {Error::NotVerified, OpenError::None, "not-verified", Id::CliErrorNotVerified},
    {Error::SendFailed, OpenError::None, "send-failed", Id::CliErrorSendFailed},
    {Error::PortLost, OpenError::None, "port-lost", Id::CliErrorPortLost},
    {Error::Stopped, OpenError::None, "stopped", Id::CliErrorStopped},
    {Error::NotOpen, OpenError::None, "not-open", Id::CliErrorOther},
    {Error::BadRequest, OpenError::None, "bad-request", Id::CliErrorOther},
};

const Failure* FailureOf(const PortResult& r) {
  // A port that did not open for no known reason counts as any other failure to open.
  const OpenError open =
      r.openFailure.error == OpenError::None ? OpenError::Other : r.openFailure.error;
  for (const Failure& f : kFailures)
    if (f.error == r.error && (f.error != Error::OpenFailed || f.open == open)) return &f;
  return nullptr;
}

// A setting's value as JSON: a number, the parity's name, or null for a code that stands for no
// value.
void AddSetting(JsonObject& o, const ModuleProfile& profile, const settings::Setting& s,
                const proto::Record& r) {
  const std::string text = settings::Text(profile, s.id, r);
  if (text.empty()) {
    o.AddNull(s.jsonKey);
  } else if (s.kind == settings::Kind::Parity) {
    o.Add(s.jsonKey, text);
  } else {
    o.AddRaw(s.jsonKey, text);
  }
}

JsonObject SettingsJson(const ModuleProfile& profile, const proto::Record& r) {
  JsonObject o;
  for (const settings::Setting& s : settings::All()) AddSetting(o, profile, s, r);
  return o;
}

JsonObject IdentityJson(const proto::Identity& id) {
  JsonObject o;
  o.Add("model", GbkToUtf8(id.model)).Add("version", GbkToUtf8(id.version));
  o.Add("serial", GbkToUtf8(id.serialNo));
  return o;
}

JsonObject LineJson(const modlink::Line& line) {
  JsonObject o;
  o.Add("baud", int64_t{line.baud}).Add("parity", modlink::ParityName(line.parity));
  o.Add("data_bits", int64_t{line.dataBits}).Add("stop_bits", int64_t{line.stopBits});
  return o;
}

void AddRecord(JsonObject& o, const char* key, const ModuleProfile& profile,
               const std::optional<proto::Record>& r) {
  if (r) {
    o.Add(key, SettingsJson(profile, *r));
  } else {
    o.AddNull(key);
  }
}

std::string Joined(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string text;
  for (const auto& f : fields) text += (text.empty() ? "" : " ") + f.first + "=" + f.second;
  return text;
}

// "freq 433.500->434.000, channel 0->5": the fields where two records differ.
std::string Differences(const ModuleProfile& profile, const proto::Record& from,
                        const proto::Record& to) {
  const auto a = SettingFields(profile, from);
  const auto b = SettingFields(profile, to);
  std::string text;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].second == b[i].second) continue;
    text += (text.empty() ? "" : ", ") + a[i].first + " " + a[i].second + "->" + b[i].second;
  }
  return text;
}

// The failure, with what more there is to say; for a write that went out, that the module may
// hold the new settings.
std::string FailureText(const PortResult& r) {
  std::string text = ErrorText(r);
  const std::string detail = Detail(r, text::Current());
  if (!detail.empty()) text = text::F(Id::CliWithDetail, {text, detail});
  if (r.asked) text = text::F(Id::CliMayHoldNew, {text});
  return text;
}

std::string WriteOutcome(const ModuleProfile& profile, const PortResult& r) {
  if (r.ok()) {
    const std::string changed = Differences(profile, *r.before, *r.after);
    return changed.empty() ? text::T(Id::CliVerifiedNoChange) : text::F(Id::CliVerified, {changed});
  }
  // Not verified is no proof that the write did not take: the module may hold the new settings.
  if (r.error == Error::NotVerified && r.asked && r.after) {
    return text::F(Id::CliMayHoldNew,
                   {text::F(Id::CliNotVerified, {Differences(profile, *r.asked, *r.after)})});
  }
  return FailureText(r);
}

std::string Outcome(Verb verb, const ModuleProfile& profile, const PortResult& r) {
  if (verb == Verb::Write) return WriteOutcome(profile, r);
  if (!r.ok()) return FailureText(r);
  std::string text = text::T(Id::CliOk);
  if (verb == Verb::Search) text = text::F(Id::CliFoundAt, {modlink::LineText(r.line)});
  if (verb == Verb::Info && r.identity) text += " version=" + GbkToUtf8(r.identity->version);
  if (r.settings) text += " " + Joined(SettingFields(profile, *r.settings));
  return text;
}

// Terminal columns of a UTF-8 text: two for the wide characters of East Asian scripts.
size_t Width(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned cp = c;
    size_t n = 1;
    if (c >= 0xF0) { n = 4; cp = c & 0x07; }
    else if (c >= 0xE0) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xC0) { n = 2; cp = c & 0x1F; }
    for (size_t k = 1; k < n && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    width += wide ? 2 : 1;
    i += n;
  }
  return width;
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

std::vector<std::pair<std::string, std::string>> SettingFields(const ModuleProfile& profile,
                                                               const proto::Record& r) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const settings::Setting& s : settings::All()) {
    const std::string text = settings::Text(profile, s.id, r);
    fields.emplace_back(s.key, text.empty() ? "?" + std::to_string(settings::Code(s.id, r)) : text);
  }
  return fields;
}

std::string ErrorCode(const PortResult& r) {
  const Failure* f = FailureOf(r);
  return f == nullptr ? "" : f->code;
}

std::string ErrorText(const PortResult& r) {
  const Failure* f = FailureOf(r);
  return f == nullptr ? "" : text::T(f->word);
}

std::string Detail(const PortResult& r, text::Lang lang) {
  if (r.error == Error::OpenFailed) return serialerr::Describe(r.openFailure, lang);
  // A module that never answered may sit at another serial rate or parity; once the write went
  // out, that is no longer the likely cause.
  if (r.error != Error::NoReply || r.asked) return {};
  if (r.searched) {
    const int64_t seconds = (r.tookMs + 500) / 1000;
    return text::Format(Id::CliHintNoReplySearched, {std::to_string(seconds)}, lang);
  }
  return text::Format(Id::CliHintNoReply, {modlink::LineText(r.line)}, lang);
}

std::string ResultJson(Verb verb, const ModuleProfile& profile, const PortResult& r) {
  JsonObject o;
  o.Add("port", r.target.name).AddTextOrNull("device", r.target.device).AddBool("ok", r.ok());
  o.AddTextOrNull("error", ErrorCode(r));
  // For scripts: always in English.
  o.AddTextOrNull("detail", Detail(r, text::Lang::En));
  if (r.opened) {
    o.Add("line", LineJson(r.line));
  } else {
    o.AddNull("line");
  }
  if (r.identity) {
    o.Add("identity", IdentityJson(*r.identity));
  } else {
    o.AddNull("identity");
  }
  if (verb == Verb::Write) {
    AddRecord(o, "before", profile, r.before);
    AddRecord(o, "asked", profile, r.asked);
    AddRecord(o, "after", profile, r.after);
  } else {
    AddRecord(o, "settings", profile, r.settings);
  }
  return o.str();
}

std::vector<std::string> ResultLines(Verb verb, const ModuleProfile& profile,
                                     const std::vector<PortResult>& results) {
  std::vector<std::vector<std::string>> rows;
  for (const PortResult& r : results) {
    const std::string model = r.identity ? GbkToUtf8(r.identity->model) : "";
    const std::string serialNo = r.identity ? GbkToUtf8(r.identity->serialNo) : "";
    rows.push_back({r.target.name, OrDash(model), OrDash(serialNo), Outcome(verb, profile, r)});
  }
  return Align(rows);
}

std::tm TimeParts(int64_t ms, bool utc) {
  const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm parts{};
#ifdef _WIN32
  if (utc) gmtime_s(&parts, &seconds); else localtime_s(&parts, &seconds);
#else
  if (utc) gmtime_r(&seconds, &parts); else localtime_r(&seconds, &parts);
#endif
  return parts;
}

namespace {

const char* ResultName(StationRecord::Result result) {
  switch (result) {
    case StationRecord::Result::Programmed: return "programmed";
    case StationRecord::Result::AlreadySet: return "already-set";
    case StationRecord::Result::Failed: return "failed";
  }
  return "failed";
}

// "2026-12-17T14:52:59.123Z", or the local "2026-12-17 14:52:59" for people.
std::string TimeText(int64_t ms, bool utc) {
  const std::tm parts = TimeParts(ms, utc);
  char text[32];
  std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &parts);
  if (!utc) return text;
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms % 1000));
  return std::string(text) + millis;
}

// "2026-12-17 14:00:05 at station line-2, port COM3 (programmed)": a serial number's last record.
std::string SeenText(const journal::Entry& e, text::Lang lang) {
  return text::Format(Id::CliStationSeenAt,
                      {TimeText(e.atMs, false), OrDash(e.station), OrDash(e.port), e.result}, lang);
}

// What more the record's failure has to say, in lang; empty when there is nothing.
std::string StationDetail(const ModuleProfile& profile, const StationRecord& record,
                          text::Lang lang) {
  const PortResult& r = record.port;
  switch (record.refusal) {
    case StationRecord::Refusal::Repeat:
      return text::Format(Id::CliStationDetailRepeat, {record.seen ? SeenText(*record.seen, lang) : "-"},
                          lang);
    case StationRecord::Refusal::Duplicate:
      return text::Format(Id::CliStationDetailDuplicate, {record.otherPort}, lang);
    case StationRecord::Refusal::Swapped:
      return record.otherSerial.empty()
                 ? text::Format(Id::CliStationDetailGoneAfter, {}, lang)
                 : text::Format(Id::CliStationDetailSwapped, {GbkToUtf8(record.otherSerial)}, lang);
    case StationRecord::Refusal::None: break;
  }
  if (r.error == Error::NotVerified && r.asked && r.after)
    return text::Format(Id::CliStationDetailDiffer, {Differences(profile, *r.asked, *r.after)}, lang);
  return Detail(r, lang);
}

JsonObject SeenJson(const journal::Entry& e) {
  JsonObject o;
  o.Add("time", TimeText(e.atMs, true)).AddTextOrNull("station", e.station);
  o.AddTextOrNull("port", e.port).Add("result", e.result);
  return o;
}

}  // namespace

std::string StationResultName(const StationRecord& record) { return ResultName(record.result); }

std::string StationErrorCode(const StationRecord& record) {
  switch (record.refusal) {
    case StationRecord::Refusal::Repeat: return "repeat";
    case StationRecord::Refusal::Duplicate: return "duplicate";
    case StationRecord::Refusal::Swapped: return "swapped";
    case StationRecord::Refusal::None: break;
  }
  return record.ok() ? "" : ErrorCode(record.port);
}

std::string StationJson(const ModuleProfile& profile, const StationRecord& record) {
  const PortResult& r = record.port;
  JsonObject o;
  o.Add("port", r.target.name).AddTextOrNull("device", r.target.device);
  o.AddTextOrNull("station", record.station);
  o.Add("time", TimeText(record.atMs, true)).Add("result", ResultName(record.result));
  o.AddBool("ok", record.ok()).AddTextOrNull("error", StationErrorCode(record));
  o.AddTextOrNull("detail", record.ok() ? "" : StationDetail(profile, record, text::Lang::En));
  o.Add("took_ms", int64_t{record.tookMs});
  o.Add("line", LineJson(r.line));
  if (r.identity) {
    o.Add("identity", IdentityJson(*r.identity));
  } else {
    o.AddNull("identity");
  }
  if (record.seen) {
    o.Add("seen_before", SeenJson(*record.seen));
  } else {
    o.AddNull("seen_before");
  }
  AddRecord(o, "before", profile, r.before);
  AddRecord(o, "asked", profile, r.asked);
  AddRecord(o, "after", profile, r.after);
  return o.str();
}

std::string StationLine(const ModuleProfile& profile, const StationRecord& record) {
  const PortResult& r = record.port;
  const std::string model = r.identity ? GbkToUtf8(r.identity->model) : "";
  const std::string serialNo = r.identity ? GbkToUtf8(r.identity->serialNo) : "";
  std::string outcome;
  if (record.result == StationRecord::Result::AlreadySet) {
    outcome = text::T(Id::CliStationAlreadySet);
  } else if (record.refusal != StationRecord::Refusal::None) {
    outcome = StationDetail(profile, record, text::Current());
  } else {
    outcome = WriteOutcome(profile, r);
  }
  if (!record.ok()) outcome = text::F(Id::CliStationFailedLine, {outcome});
  if (record.seen && record.refusal != StationRecord::Refusal::Repeat)
    outcome = text::F(Id::CliStationSeenBefore, {outcome, SeenText(*record.seen, text::Current())});
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%.2f", record.tookMs / 1000.0);
  outcome = text::F(Id::CliStationTook, {outcome, seconds});
  return TimeText(record.atMs, false) + "  " + r.target.name + "  " + OrDash(model) + "  " +
         OrDash(serialNo) + "  " + outcome;
}

journal::Entry JournalEntry(const ModuleProfile& profile, const StationRecord& record) {
  journal::Entry e;
  e.station = record.station;
  e.atMs = record.atMs;
  e.port = record.port.target.name;
  e.device = record.port.target.device;
  e.serial = record.port.identity ? GbkToUtf8(record.port.identity->serialNo) : "";
  e.result = ResultName(record.result);
  e.ok = record.ok();
  e.error = StationErrorCode(record);
  e.tookMs = record.tookMs;
  e.record = StationJson(profile, record);
  return e;
}

namespace {

const char* EventName(StationPortEvent::Kind kind) {
  switch (kind) {
    case StationPortEvent::Kind::NotThere: return "not-there";
    case StationPortEvent::Kind::Unusable: return "unusable";
    case StationPortEvent::Kind::Usable: return "usable";
  }
  return "unusable";
}

PortResult OpenFailureResult(const StationPortEvent& e) {
  PortResult r;
  r.error = Error::OpenFailed;
  r.openFailure = e.failure;
  return r;
}

}  // namespace

std::string PortEventJson(const StationPortEvent& e) {
  JsonObject o;
  o.Add("port", e.name).AddTextOrNull("device", e.device);
  o.Add("time", TimeText(e.atMs, true)).Add("event", EventName(e.kind));
  if (e.kind == StationPortEvent::Kind::Usable) {
    o.AddNull("error").AddNull("detail");
  } else {
    const PortResult r = OpenFailureResult(e);
    o.Add("error", ErrorCode(r)).AddTextOrNull("detail", Detail(r, text::Lang::En));
  }
  return o.str();
}

std::string PortEventLine(const StationPortEvent& e) {
  std::string what;
  switch (e.kind) {
    case StationPortEvent::Kind::NotThere: what = text::T(Id::CliStationNotThere); break;
    case StationPortEvent::Kind::Usable: what = text::T(Id::CliStationUsable); break;
    case StationPortEvent::Kind::Unusable:
      what = e.failure.error == SerialLibrary::OpenError::Busy
                 ? text::T(Id::CliStationBusy)
                 : text::F(Id::CliStationTryingAgain, {Detail(OpenFailureResult(e), text::Current())});
      break;
  }
  return TimeText(e.atMs, false) + "  " + e.name + "  " + what;
}

std::vector<std::string> TallyLines(const std::vector<StationPort>& ports) {
  std::vector<std::vector<std::string>> rows;
  for (const StationPort& p : ports) {
    std::string now;
    switch (p.state) {
      case StationPort::State::Waiting: now = text::T(Id::CliStationWaiting); break;
      case StationPort::State::Working: now = text::F(Id::CliStationWorking, {OrDash(p.serialNo)}); break;
      case StationPort::State::Done: now = text::F(Id::CliStationDone, {OrDash(p.serialNo)}); break;
      case StationPort::State::Failed: now = text::F(Id::CliStationPutAside, {OrDash(p.serialNo)}); break;
      case StationPort::State::Gone: now = text::T(Id::CliStationGone); break;
      case StationPort::State::Unusable: now = p.problem; break;
      case StationPort::State::NotThere: now = p.problem; break;
      case StationPort::State::Stopped: now = text::T(Id::CliStationStopped); break;
    }
    rows.push_back({p.name,
                    text::F(Id::CliStationCounts, {std::to_string(p.programmed),
                                                   std::to_string(p.alreadySet),
                                                   std::to_string(p.failed)}),
                    now});
  }
  return Align(rows);
}

std::string StationSummary(const StationTotals& t) {
  const int units = t.programmed + t.alreadySet + t.failed;
  const int64_t seconds = t.ranMs / 1000;
  char ran[32];
  std::snprintf(ran, sizeof ran, "%d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  const int64_t perHour = t.ranMs > 0 ? units * int64_t{3600000} / t.ranMs : 0;
  const std::string failed =
      t.failedSerials.empty()
          ? text::F(Id::CliStationFailedCount, {std::to_string(t.failed)})
          : text::F(Id::CliStationFailedSerials, {std::to_string(t.failed), ListOf(t.failedSerials)});
  return text::F(Id::CliStationSummary, {std::to_string(t.programmed), std::to_string(t.alreadySet),
                                         failed, ran, std::to_string(perHour)});
}

namespace {

constexpr char kLeftOutCode[] = "too-many-ports";

std::string LeftOutDetail(const PortInfo& info, text::Lang lang) {
  return text::Format(Id::CliPortLeftOut, {info.path, std::to_string(kMaxPorts)}, lang);
}

// What the list knows of a port: device, by_id, by_path, maker, product, description.
void AddPortFields(JsonObject& o, const PortInfo& info) {
  o.Add("device", info.path);
  o.AddTextOrNull("by_id", info.byId).AddTextOrNull("by_path", info.byPath);
  o.AddTextOrNull("maker", info.maker).AddTextOrNull("product", info.product);
  o.AddTextOrNull("description", info.description);
}

}  // namespace

std::string PortJson(const std::string& name, const PortInfo& info) {
  JsonObject o;
  o.Add("port", name);
  AddPortFields(o, info);
  return o.str();
}

std::string LeftOutPortJson(const PortInfo& info) {
  JsonObject o;
  o.AddNull("port");
  AddPortFields(o, info);
  o.Add("error", kLeftOutCode).Add("detail", LeftOutDetail(info, text::Lang::En));
  return o.str();
}

std::string LeftOutResultJson(Verb verb, const PortInfo& info) {
  JsonObject o;
  o.Add("port", info.path).Add("device", info.path).AddBool("ok", false);
  o.Add("error", kLeftOutCode).Add("detail", LeftOutDetail(info, text::Lang::En));
  o.AddNull("line").AddNull("identity");
  if (verb == Verb::Write) {
    o.AddNull("before").AddNull("asked").AddNull("after");
  } else {
    o.AddNull("settings");
  }
  return o.str();
}

std::string LeftOutWarning(const PortInfo& info) { return LeftOutDetail(info, text::Current()); }

std::vector<std::string> PortLines(const std::vector<std::pair<std::string, PortInfo>>& ports) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& p : ports) {
    const PortInfo& info = p.second;
    std::string what = info.maker;
    if (!info.product.empty()) what += (what.empty() ? "" : " ") + info.product;
    if (what.empty()) what = info.description;
    rows.push_back({p.first, info.path, OrDash(what), OrDash(info.byId)});
  }
  return Align(rows);
}

std::string ReadReason(const std::string& path, int error) {
  if (error == EISDIR || error == EINVAL) {
    switch (cfg::KindOfPath(path)) {
      case cfg::PathKind::Folder: return text::T(Id::CliIsFolder);
      case cfg::PathKind::Fifo: return text::T(Id::CliIsFifo);
      case cfg::PathKind::Device: return text::T(Id::CliIsDevice);
      case cfg::PathKind::Socket: return text::T(Id::CliIsSocket);
      default: break;
    }
  }
  return cfg::SystemReason(error);
}

std::vector<std::string> Align(const std::vector<std::vector<std::string>>& given) {
  std::vector<std::vector<std::string>> rows;
  std::vector<size_t> widths;
  for (const auto& cells : given) {
    std::vector<std::string>& row = rows.emplace_back();
    for (const std::string& cell : cells) row.push_back(text::Visible(cell));
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line += std::string(widths[c] - Width(row[c]) + 2, ' ');
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace cli
