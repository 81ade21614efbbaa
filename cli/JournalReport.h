#pragma once
// tesmar-cli journal: the journal's entries as people read them (one aligned line each, in the
// texts' language), as JSON lines (one journal row each, the same in every language;
// docs/tesmar-cli.schema.json) or as CSV (RFC 4180: a header, then one row each).
#include <cstdint>
#include <string>
#include <vector>

#include "link/Journal.h"

namespace cli {

// The moment that --since names, in milliseconds since 1970: "2026-12-17" (its midnight),
// "2026-12-17 14:30", "2026-12-17T14:30:15", or "14:30" (today, as nowMs gives it), in local time
// unless a "Z" ends it (UTC). False for any other text.
bool ParseSince(const std::string& text, int64_t nowMs, int64_t& ms);

// One aligned line per entry: the local date and time, station, port, serial number, result and
// error (a dash for what is empty).
std::vector<std::string> JournalLines(const std::vector<journal::Entry>& entries);

// One journal row: id, station, time (UTC), port, device, serial, result, ok, error (null when
// none), took_ms, and record, the stored record itself (its text when it is no JSON object).
std::string JournalJson(const journal::Entry& entry);

// The CSV header and one entry's row, each ending in CRLF; a field that holds a comma, a quote or
// a line break is quoted.
std::string JournalCsvHeader();
std::string JournalCsvRow(const journal::Entry& entry);

// True when text is exactly one JSON object (blanks around it allowed).
bool IsJsonObject(const std::string& text);

}  // namespace cli
