/*
 * Builds everything the tool prints, for people and for scripts: per-port results, station records
 * and port events, the live tally, the run summary and the port list. Text for people goes through
 * the text catalogue in the current language, while JSON "detail" fields are always formatted in
 * English. Model, serial number and version strings from the module are converted from GBK to
 * UTF-8. Line output is built as rows of cells and handed to Align, which measures cells with
 * Width so that East Asian characters take two columns.
 */
#include "cli/Report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cerrno>

#include "config/Gbk.h"
#include "config/TextFile.h"
#include "link/OpenError.h"
#include "link/Settings.h"
#include "link/StationRecord.h"

namespace cli {
namespace {

using modlink::Error;
using text::Id;
using modlink::AddRecord;
using modlink::Differences;
using modlink::IdentityJson;
using modlink::LineJson;
using modlink::TimeText;
using OpenError = SerialLibrary::OpenError;

// Pairs become "key=value" separated by single spaces, for example
// {{"baud","9600"},{"parity","E"}} gives "baud=9600 parity=E"; an empty list gives an empty text.
std::string Joined(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string text;
  for (const auto& f : fields) text += (text.empty() ? "" : " ") + f.first + "=" + f.second;
  return text;
}

// The failure, with what more there is to say; for a write that went out, that the module may
// hold the new settings.
std::string FailureText(const PortResult& r) {
  std::string text = ErrorText(r);
  // Detail is in the current language here; ResultJson asks for English instead.
  const std::string detail = Detail(r, text::Current());
  if (!detail.empty()) text = text::F(Id::CliWithDetail, {text, detail});
  if (r.asked) text = text::F(Id::CliMayHoldNew, {text});
  return text;
}

std::string WriteOutcome(const ModuleProfile& profile, const PortResult& r) {
  if (r.ok()) {
    // An empty difference means the module already held the requested settings before the write.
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
  // For a search, the plain OK text is replaced by the line settings the module was found at.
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
    // The bound stops a sequence cut off at the end of the text; i then steps past the end and the
    // loop ends.
    for (size_t k = 1; k < n && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    // These ranges are Hangul Jamo, the CJK blocks through Yi, Hangul syllables, CJK compatibility
    // ideographs and forms, the fullwidth forms and signs, and the supplementary ideographic
    // planes.
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    width += wide ? 2 : 1;
    i += n;
  }
  return width;
}

// Empty cells are shown as "-" so that the columns stay readable.
std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

// Missing values are written as null rather than left out, so every object has the same keys for a
// given verb.
std::string ResultJson(Verb verb, const ModuleProfile& profile, const PortResult& r) {
  JsonObject o;
  o.Add("port", r.target.name).AddTextOrNull("device", r.target.device).AddBool("ok", r.ok());
  o.AddTextOrNull("error", ErrorCode(r));
  // For scripts: always in English.
  o.AddTextOrNull("detail", Detail(r, text::Lang::En));
  // Line settings exist only once the port was opened.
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
  // A write reports the settings before it, the ones asked for and the ones read back; every other
  // verb reports a single record.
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

std::string StationLine(const ModuleProfile& profile, const station::Record& record) {
  const PortResult& r = record.port;
  const std::string model = r.identity ? GbkToUtf8(r.identity->model) : "";
  const std::string serialNo = r.identity ? GbkToUtf8(r.identity->serialNo) : "";
  std::string outcome;
  // The cases are checked in order: already set first, then any refusal, then the outcome of the
  // write itself.
  if (record.result == station::Record::Result::AlreadySet) {
    outcome = text::T(Id::CliStationAlreadySet);
  } else if (record.refusal != station::Record::Refusal::None) {
    outcome = station::Detail(profile, record, text::Current());
  } else {
    outcome = WriteOutcome(profile, r);
  }
  // The failure wording wraps the whole outcome, so it comes first on the line.
  if (!record.ok()) outcome = text::F(Id::CliStationFailedLine, {outcome});
  // A Repeat refusal gets no seen-before note added here.
  if (record.seen && record.refusal != station::Record::Refusal::Repeat)
    outcome = text::F(Id::CliStationSeenBefore, {outcome, station::SeenText(*record.seen, text::Current())});
  char seconds[16];
  // Milliseconds become seconds with two decimals; for example, 1234 gives "1.23".
  std::snprintf(seconds, sizeof seconds, "%.2f", record.tookMs / 1000.0);
  outcome = text::F(Id::CliStationTook, {outcome, seconds});
  return TimeText(record.atMs, false) + "  " + r.target.name + "  " + OrDash(model) + "  " +
         OrDash(serialNo) + "  " + outcome;
}

namespace {

const char* EventName(station::PortEvent::Kind kind) {
  switch (kind) {
    case station::PortEvent::Kind::NotThere: return "not-there";
    case station::PortEvent::Kind::Unusable: return "unusable";
    case station::PortEvent::Kind::Usable: return "usable";
  }
  // Reached only for a value outside the enum.
  return "unusable";
}

// Wraps the event's open failure in a PortResult so that ErrorCode and Detail describe it the same
// way as a port result.
PortResult OpenFailureResult(const station::PortEvent& e) {
  PortResult r;
  r.error = Error::OpenFailed;
  r.openFailure = e.failure;
  return r;
}

}  // namespace

std::string PortEventJson(const station::PortEvent& e) {
  JsonObject o;
  o.Add("port", e.name).AddTextOrNull("device", e.device);
  o.Add("time", TimeText(e.atMs, true)).Add("event", EventName(e.kind));
  // A usable port has no error: both fields are null.
  if (e.kind == station::PortEvent::Kind::Usable) {
    o.AddNull("error").AddNull("detail");
  } else {
    const PortResult r = OpenFailureResult(e);
    o.Add("error", ErrorCode(r)).AddTextOrNull("detail", Detail(r, text::Lang::En));
  }
  return o.str();
}

std::string PortEventLine(const station::PortEvent& e) {
  std::string what;
  switch (e.kind) {
    case station::PortEvent::Kind::NotThere: what = text::T(Id::CliStationNotThere); break;
    case station::PortEvent::Kind::Usable: what = text::T(Id::CliStationUsable); break;
    case station::PortEvent::Kind::Unusable:
      // A busy port gets its own short text; any other open failure shows its detail and that the
      // port is tried again.
      what = e.failure.error == SerialLibrary::OpenError::Busy
                 ? text::T(Id::CliStationBusy)
                 : text::F(Id::CliStationTryingAgain, {Detail(OpenFailureResult(e), text::Current())});
      break;
  }
  return TimeText(e.atMs, false) + "  " + e.name + "  " + what;
}

std::vector<std::string> TallyLines(const std::vector<station::PortState>& ports) {
  std::vector<std::vector<std::string>> rows;
  for (const station::PortState& p : ports) {
    std::string now;
    switch (p.state) {
      case station::PortState::State::Waiting: now = text::T(Id::CliStationWaiting); break;
      case station::PortState::State::Working: now = text::F(Id::CliStationWorking, {OrDash(p.serialNo)}); break;
      case station::PortState::State::Done: now = text::F(Id::CliStationDone, {OrDash(p.serialNo)}); break;
      case station::PortState::State::Failed: now = text::F(Id::CliStationPutAside, {OrDash(p.serialNo)}); break;
      case station::PortState::State::Gone: now = text::T(Id::CliStationGone); break;
      // Both states show the problem text kept with the port state, not a catalogue text.
      case station::PortState::State::Unusable: now = p.problem; break;
      case station::PortState::State::NotThere: now = p.problem; break;
      case station::PortState::State::Stopped: now = text::T(Id::CliStationStopped); break;
    }
    rows.push_back({p.name,
                    text::F(Id::CliStationCounts, {std::to_string(p.programmed),
                                                   std::to_string(p.alreadySet),
                                                   std::to_string(p.failed)}),
                    now});
  }
  return Align(rows);
}

std::string StationSummary(const station::Totals& t) {
  // The time run is truncated to whole seconds, and hours do not wrap; for example, 3723000 ms
  // gives "1:02:03".
  const int64_t seconds = t.ranMs / 1000;
  char ran[32];
  std::snprintf(ran, sizeof ran, "%d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  // Units an hour are truncated toward zero.
  const int64_t perHour = static_cast<int64_t>(t.unitsPerHour());
  // The serial-number list is added only when some failed modules had one; otherwise just the
  // count is shown.
  const std::string failed =
      t.failedSerials.empty()
          ? text::F(Id::CliStationFailedCount, {std::to_string(t.failed)})
          : text::F(Id::CliStationFailedSerials, {std::to_string(t.failed), ListOf(t.failedSerials)});
  return text::F(Id::CliStationSummary, {std::to_string(t.programmed), std::to_string(t.alreadySet),
                                         failed, ran, std::to_string(perHour)});
}

namespace {

// One error code shared by both left-out JSON records.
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

// Port is null because a left-out device was given no name in the list.
std::string LeftOutPortJson(const PortInfo& info) {
  JsonObject o;
  o.AddNull("port");
  AddPortFields(o, info);
  o.Add("error", kLeftOutCode).Add("detail", LeftOutDetail(info, text::Lang::En));
  return o.str();
}

std::string LeftOutResultJson(Verb verb, const PortInfo& info) {
  JsonObject o;
  // With no assigned name, the device path stands in the port field as well, so scripts still have
  // a key to match on.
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
    // The description is used only when there is neither a maker nor a product.
    std::string what = info.maker;
    if (!info.product.empty()) what += (what.empty() ? "" : " ") + info.product;
    if (what.empty()) what = info.description;
    rows.push_back({p.first, info.path, OrDash(what), OrDash(info.byId)});
  }
  return Align(rows);
}

std::string ReadReason(const std::string& path, int error) {
  // These errors can mean the path is not a regular file, so its kind picks a clearer message; any
  // other kind falls back to the system's reason.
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

// The first pass passes every cell through Visible and grows each column's width to its widest
// cell; rows may have different cell counts, and widths follows the longest row. The second pass
// pads every cell but the row's last to its column width plus two spaces. Widths are measured
// after Visible, so the padding matches what is printed.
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
      // widths[c] is a maximum that includes this cell, so the subtraction cannot underflow; for
      // example, width 5 and "COM3" give 1 + 2 = 3 spaces.
      if (c + 1 < row.size()) line += std::string(widths[c] - Width(row[c]) + 2, ' ');
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace cli
