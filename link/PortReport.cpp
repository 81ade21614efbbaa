/*
 * Turns the outcome of a port's work and a module's record into the texts and JSON pieces that
 * every face prints. Each failure goes through one table to a fixed code and a translated word.
 * Detail adds the sentence for a port that did not open, or a hint for a module that never
 * answered. The settings are always walked through settings::All, so SettingFields, Differences
 * and SettingsJson give them in the same order. The time helpers split milliseconds since 1970
 * into calendar parts and print them.
 */
#include "link/PortReport.h"

#include <cstdio>

#include "config/Gbk.h"
#include "link/OpenError.h"
#include "link/Settings.h"

namespace modlink {
namespace {

using text::Id;
using OpenError = SerialLibrary::OpenError;

// Each failure's code for scripts and its word for people.
struct Failure {
  Error error;
  OpenError open;  // for Error::OpenFailed
  const char* code;
  Id word;
};
// FailureOf searches these rows from the top and takes the first whose error matches. Only for
// OpenFailed must the open reason match as well. Every other row carries OpenError::None, which is
// never compared.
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

// An error with no row gives nullptr, which ErrorCode and ErrorText turn into an empty string.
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
  // An empty text means the code stands for no value.
  if (text.empty()) {
    o.AddNull(s.jsonKey);
  } else if (s.kind == settings::Kind::Parity) {
    // A parity is a name, so it is added as a JSON string; every other setting's text goes in raw,
    // as a JSON number.
    o.Add(s.jsonKey, text);
  } else {
    o.AddRaw(s.jsonKey, text);
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SettingFields(const ModuleProfile& profile,
                                                               const proto::Record& r) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const settings::Setting& s : settings::All()) {
    const std::string text = settings::Text(profile, s.id, r);
    // A code that Text cannot name shows as "?" and its raw code, for example "?9". Two different
    // unknown codes therefore still compare unequal in Differences.
    fields.emplace_back(s.key, text.empty() ? "?" + std::to_string(settings::Code(s.id, r)) : text);
  }
  return fields;
}

std::string Differences(const ModuleProfile& profile, const proto::Record& from,
                        const proto::Record& to) {
  const auto a = SettingFields(profile, from);
  const auto b = SettingFields(profile, to);
  std::string text;
  // Both lists come from settings::All in the same order, so index i names the same setting in a
  // and in b.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].second == b[i].second) continue;
    // The comma goes only between entries, so a single difference has no leading separator. An
    // empty result means that the two records show alike.
    text += (text.empty() ? "" : ", ") + a[i].first + " " + a[i].second + "->" + b[i].second;
  }
  return text;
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
    // Rounds to the nearest whole second: 1499 ms gives 1, and 1500 ms gives 2.
    const int64_t seconds = (r.tookMs + 500) / 1000;
    return text::Format(Id::CliHintNoReplySearched, {std::to_string(seconds)}, lang);
  }
  return text::Format(Id::CliHintNoReply, {LineText(r.line)}, lang);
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

JsonObject LineJson(const Line& line) {
  JsonObject o;
  o.Add("baud", int64_t{line.baud}).Add("parity", ParityName(line.parity));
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

std::tm TimeParts(int64_t ms, bool utc) {
  // Floors rather than truncates, so that times before 1970 fall into the right second: -1 ms
  // gives (-1 - 999) / 1000 = -1, the last second of 1969, where plain division would give 0.
  const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm parts{};
#ifdef _WIN32
  if (utc) gmtime_s(&parts, &seconds); else localtime_s(&parts, &seconds);
#else
  if (utc) gmtime_r(&seconds, &parts); else localtime_r(&seconds, &parts);
#endif
  return parts;
}

std::string TimeText(int64_t ms, bool utc) {
  const std::tm parts = TimeParts(ms, utc);
  char text[32];
  std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &parts);
  if (!utc) return text;
  char millis[8];
  // Only the UTC form carries milliseconds: 1234 ms gives ".234Z" after the seconds.
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms % 1000));
  return std::string(text) + millis;
}

}  // namespace modlink
