#pragma once
// What the tool prints: one line per port, for people (aligned columns: port, model, serial
// number, result; in the texts' language) or as JSON (the same in every language). Texts from the module are code page 936 and come out as UTF-8.
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "cli/Job.h"
#include "link/PortList.h"
#include "link/PortReport.h"
#include "link/Station.h"
#include "res/Texts.h"

namespace cli {

using modlink::Detail;
using modlink::ErrorCode;
using modlink::ErrorText;
using modlink::JsonObject;
using modlink::JsonString;
using modlink::SettingFields;
using modlink::TimeParts;

// One JSON object: port, device, ok, error (the code), detail (in English), line, identity, then
// settings (info, read, search) or before, asked, after (write). docs/tesmar-cli.schema.json
// describes it.
std::string ResultJson(Verb verb, const ModuleProfile& profile, const PortResult& result);

// One line per result, the columns aligned.
std::vector<std::string> ResultLines(Verb verb, const ModuleProfile& profile,
                                     const std::vector<PortResult>& results);

// tesmar-cli station: one module's record as a line for people: the date and time, port, model,
// serial number and what was done (a failure begins with the words that say to put the module
// aside). Its JSON is the journal's (station::RecordJson).
std::string StationLine(const ModuleProfile& profile, const station::Record& record);
// A port that cannot be used (or can again): its JSON record (port, device, time, event, error,
// detail) and its line for people.
std::string PortEventJson(const station::PortEvent& event);
std::string PortEventLine(const station::PortEvent& event);
// The live tally: one line per port (its name, its counts, what it does now).
std::vector<std::string> TallyLines(const std::vector<station::PortState>& ports);
// The run's end: its counts, the failed serial numbers, the time run and units an hour.
std::string StationSummary(const station::Totals& totals);

// A listed port: port, device, by_id, by_path, maker, product, description.
std::string PortJson(const std::string& name, const PortInfo& info);
// One aligned line per port: name, device, maker and product (or the description), by-id path.
std::vector<std::string> PortLines(const std::vector<std::pair<std::string, PortInfo>>& ports);

// Why a file could not be read, for a message (error: ReadSmallFile's errno value): what the
// path names when it is no file ("a FIFO, not a file"), else the system's reason.
std::string ReadReason(const std::string& path, int error);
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
