/*
 * Builds the texts that every face shows for a station record: its result's name, its failure
 * code, its detail in a chosen language, its JSON line and its journal row. RecordJson draws on
 * ResultName, ErrorCode and Detail, with the detail always in English. JournalEntry copies the
 * record's fields and keeps RecordJson's text beside them, so the journal row and the printed line
 * say the same. In both ErrorCode and Detail a refusal is looked at before the port's own error.
 */
#include "link/StationRecord.h"

#include "config/Gbk.h"
#include "link/PortReport.h"

namespace station {
namespace {

using modlink::Error;
using modlink::JsonObject;
using text::Id;

// A blank station or port reads as "-" in the seen-before text.
std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

// The seen-before object of the JSON line takes the earlier record's time in the same form as the
// record's own time (flag true), its station and port through AddTextOrNull, and its result as the
// journal stored it.
JsonObject SeenJson(const journal::Entry& e) {
  JsonObject o;
  o.Add("time", modlink::TimeText(e.atMs, true)).AddTextOrNull("station", e.station);
  o.AddTextOrNull("port", e.port).Add("result", e.result);
  return o;
}

}  // namespace

const char* ResultName(Record::Result result) {
  switch (result) {
    case Record::Result::Programmed: return "programmed";
    case Record::Result::AlreadySet: return "already-set";
    case Record::Result::Failed: return "failed";
  }
  // Reached only when result holds a value outside the three enumerators; it is named failed, like
  // a default Record.
  return "failed";
}

// The localized sentence takes the earlier record's time in its other form (flag false, unlike the
// JSON), its station and port ("-" when empty) and its stored result.
std::string SeenText(const journal::Entry& e, text::Lang lang) {
  return text::Format(Id::CliStationSeenAt,
                      {modlink::TimeText(e.atMs, false), OrDash(e.station), OrDash(e.port), e.result},
                      lang);
}

std::string Detail(const ModuleProfile& profile, const Record& record, text::Lang lang) {
  const modlink::PortResult& r = record.port;
  // A refused record failed although its exchanges succeeded, so the refusal is told before
  // anything the port result could say.
  switch (record.refusal) {
    case Record::Refusal::Repeat:
      return text::Format(Id::CliStationDetailRepeat,
                          {record.seen ? SeenText(*record.seen, lang) : "-"}, lang);
    case Record::Refusal::Duplicate:
      return text::Format(Id::CliStationDetailDuplicate, {record.otherPort}, lang);
    case Record::Refusal::Swapped:
      // An empty otherSerial means nothing answered after the read-back, so the module is told as
      // gone rather than swapped. A serial that did answer goes through GbkToUtf8 before it is
      // shown.
      return record.otherSerial.empty()
                 ? text::Format(Id::CliStationDetailGoneAfter, {}, lang)
                 : text::Format(Id::CliStationDetailSwapped, {GbkToUtf8(record.otherSerial)}, lang);
    case Record::Refusal::None: break;
  }
  // A failed verification lists the differing settings only when both the asked and the after
  // settings are there; otherwise it falls to the port's own detail.
  if (r.error == Error::NotVerified && r.asked && r.after) {
    return text::Format(Id::CliStationDetailDiffer,
                        {modlink::Differences(profile, *r.asked, *r.after)}, lang);
  }
  return modlink::Detail(r, lang);
}

std::string ErrorCode(const Record& record) {
  switch (record.refusal) {
    case Record::Refusal::Repeat: return "repeat";
    case Record::Refusal::Duplicate: return "duplicate";
    case Record::Refusal::Swapped: return "swapped";
    case Record::Refusal::None: break;
  }
  // A record that is ok and not refused gets an empty code; a failed one gets the port's code.
  return record.ok() ? "" : modlink::ErrorCode(record.port);
}

std::string RecordJson(const ModuleProfile& profile, const Record& record) {
  const modlink::PortResult& r = record.port;
  JsonObject o;
  o.Add("port", r.target.name).AddTextOrNull("device", r.target.device);
  o.AddTextOrNull("station", record.station);
  o.Add("time", modlink::TimeText(record.atMs, true)).Add("result", ResultName(record.result));
  o.AddBool("ok", record.ok()).AddTextOrNull("error", ErrorCode(record));
  // The detail is worked out only for a failed record, and always in English, so the JSON and the
  // journal read alike whatever the user's language.
  o.AddTextOrNull("detail", record.ok() ? "" : Detail(profile, record, text::Lang::En));
  o.Add("took_ms", int64_t{record.tookMs});
  o.Add("line", modlink::LineJson(r.line));
  if (r.identity) {
    o.Add("identity", modlink::IdentityJson(*r.identity));
  } else {
    o.AddNull("identity");
  }
  if (record.seen) {
    o.Add("seen_before", SeenJson(*record.seen));
  } else {
    o.AddNull("seen_before");
  }
  modlink::AddRecord(o, "before", profile, r.before);
  modlink::AddRecord(o, "asked", profile, r.asked);
  modlink::AddRecord(o, "after", profile, r.after);
  return o.str();
}

journal::Entry JournalEntry(const ModuleProfile& profile, const Record& record) {
  journal::Entry e;
  e.station = record.station;
  e.atMs = record.atMs;
  e.port = record.port.target.name;
  e.device = record.port.target.device;
  // A record with no identity (no module answered) has an empty serial in the journal row;
  // otherwise the serial is converted from GBK.
  e.serial = record.port.identity ? GbkToUtf8(record.port.identity->serialNo) : "";
  e.result = ResultName(record.result);
  e.ok = record.ok();
  e.error = ErrorCode(record);
  e.tookMs = record.tookMs;
  // The row keeps the whole JSON line, so its other columns repeat fields of that line.
  e.record = RecordJson(profile, record);
  return e;
}

}  // namespace station
