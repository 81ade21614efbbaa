#pragma once
// How a port's work is told, the same for every face: a failure's fixed code for scripts and its
// word for people, what more there is to say of it, a module's settings by the keys that --set
// takes, and the JSON pieces of a record (line, identity, settings). Texts from the module are
// code page 936 and come out as UTF-8.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/ModuleProfile.h"
#include "link/Json.h"
#include "link/Line.h"
#include "link/PortWork.h"
#include "link/Protocol.h"
#include "res/Texts.h"

namespace modlink {

// A record's settings by the keys of --set, values as --set takes them: baud, parity, address,
// air-rate, freq, channel, power. A code outside its table shows as "?" and the code.
std::vector<std::pair<std::string, std::string>> SettingFields(const ModuleProfile& profile,
                                                               const proto::Record& record);
// "freq 433.500->434.000, channel 0->5": the fields where two records differ.
std::string Differences(const ModuleProfile& profile, const proto::Record& from,
                        const proto::Record& to);

// The failure as a fixed code for scripts, the same in every language (docs/man/tesmar-cli.1
// lists them): "not-found", "busy", "permission", "open-failed", "line-not-set", "no-reply",
// "short-reply", "not-verified", "send-failed", "port-lost", "stopped", ... Empty for success.
std::string ErrorCode(const PortResult& result);
// The failure in a word or two, in the texts' language: "not found", "no reply", ...
std::string ErrorText(const PortResult& result);
// What more there is to say of a failure, in lang: why a port did not open (the window's
// sentence), or for a module that did not answer what to try. Empty when there is nothing.
std::string Detail(const PortResult& result, text::Lang lang);

// The JSON pieces of a record: the settings by their JSON keys (a code that stands for no value
// is null), the module's identity, the serial line.
JsonObject SettingsJson(const ModuleProfile& profile, const proto::Record& record);
JsonObject IdentityJson(const proto::Identity& identity);
JsonObject LineJson(const Line& line);
// key: the settings, or null when there are none.
void AddRecord(JsonObject& o, const char* key, const ModuleProfile& profile,
               const std::optional<proto::Record>& record);

// The calendar parts of ms milliseconds since 1970, in UTC or in local time.
std::tm TimeParts(int64_t ms, bool utc);
// "2026-12-17T14:52:59.123Z" (utc), or the local "2026-12-17 14:52:59" for people.
std::string TimeText(int64_t ms, bool utc);

}  // namespace modlink
