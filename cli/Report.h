#pragma once
// What the tool prints: one line per port, for people (aligned columns: port, model, serial
// number, result; in the texts' language) or as JSON (the same in every language). Texts from the module are code page 936 and come out as UTF-8.
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "cli/Job.h"
#include "cli/Station.h"
#include "link/PortList.h"
#include "res/Texts.h"

namespace cli {

// A record's settings by the keys of --set, values as --set takes them: baud, parity, address,
// air-rate, freq, channel, power. A code outside its table shows as "?" and the code.
std::vector<std::pair<std::string, std::string>> SettingFields(const ModuleProfile& profile,
                                                               const proto::Record& record);

// The failure as a fixed code for scripts, the same in every language (docs/man/tesmar-cli.1
// lists them): "not-found", "busy", "permission", "open-failed", "line-not-set", "no-reply",
// "short-reply", "not-verified", "send-failed", "port-lost", "stopped", ... Empty for success.
std::string ErrorCode(const PortResult& result);
// The failure in a word or two, in the texts' language: "not found", "no reply", ...
std::string ErrorText(const PortResult& result);
// What more there is to say of a failure, in lang: why a port did not open (the window's
// sentence), or for a module that did not answer what to try. Empty when there is nothing.
std::string Detail(const PortResult& result, text::Lang lang);

// One JSON object: port, device, ok, error (the code), detail (in English), line, identity, then
// settings (info, read, search) or before, asked, after (write). docs/tesmar-cli.schema.json
// describes it.
std::string ResultJson(Verb verb, const ModuleProfile& profile, const PortResult& result);

// One line per result, the columns aligned.
std::vector<std::string> ResultLines(Verb verb, const ModuleProfile& profile,
                                     const std::vector<PortResult>& results);

// tesmar-cli station: one module's record as JSON (port, device, station, time, result, ok,
// error, detail, took_ms, line, identity, seen_before, before, asked, after;
// docs/tesmar-cli.schema.json), and as a line for people: the date and time, port, model, serial
// number and what was done (a failure begins with the words that say to put the module aside).
std::string StationJson(const ModuleProfile& profile, const StationRecord& record);
std::string StationLine(const ModuleProfile& profile, const StationRecord& record);
// The record's result word (programmed, already-set, failed) and error code (empty when ok).
std::string StationResultName(const StationRecord& record);
std::string StationErrorCode(const StationRecord& record);
// The record as the journal keeps it.
journal::Entry JournalEntry(const ModuleProfile& profile, const StationRecord& record);
// A port that cannot be used (or can again): its JSON record (port, device, time, event, error,
// detail) and its line for people.
std::string PortEventJson(const StationPortEvent& event);
std::string PortEventLine(const StationPortEvent& event);
// The live tally: one line per port (its name, its counts, what it does now).
std::vector<std::string> TallyLines(const std::vector<StationPort>& ports);
// The run's end: its counts, the failed serial numbers, the time run and units an hour.
std::string StationSummary(const StationTotals& totals);

// A listed port: port, device, by_id, by_path, maker, product, description.
std::string PortJson(const std::string& name, const PortInfo& info);
// One aligned line per port: name, device, maker and product (or the description), by-id path.
std::vector<std::string> PortLines(const std::vector<std::pair<std::string, PortInfo>>& ports);

// Why a file could not be read, for a message (error: ReadSmallFile's errno value): what the
// path names when it is no file ("a FIFO, not a file"), else the system's reason.
std::string ReadReason(const std::string& path, int error);
// The calendar parts of ms milliseconds since 1970, in UTC or in local time.
std::tm TimeParts(int64_t ms, bool utc);

// A device that the port list left out (more than kMaxPorts are attached): for ports --json its
// record (the fields of PortJson, port null, then error "too-many-ports" and detail); for the
// other commands' --json its result (port and device: its path, error "too-many-ports", detail,
// the rest null); for people the warning, in the texts' language.
std::string LeftOutPortJson(const PortInfo& info);
std::string LeftOutResultJson(Verb verb, const PortInfo& info);
std::string LeftOutWarning(const PortInfo& info);

// Lines of cells with each column padded to its widest cell, in terminal columns (characters
// of East Asian scripts take two). The last column is not padded. The cells hold outside text
// (port names, what devices and modules report): each is shown through text::Visible.
std::vector<std::string> Align(const std::vector<std::vector<std::string>>& rows);

}  // namespace cli
