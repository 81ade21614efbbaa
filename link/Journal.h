#pragma once
// The station's journal: one row for every unit a station dealt with, stored durably before the
// unit's record is shown, so that what a line did survives a restart and a unit programmed at
// another station of the line is known. Kept in an SQLite database file (the default: one in the
// user's data folder) or, for a line of several stations, in a PostgreSQL server.
//
// Every operation returns false (or nothing) with error set to a message for the user when the
// journal cannot be read or written.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace journal {

// One unit, as the station recorded it. Texts are UTF-8.
struct Entry {
  int64_t id = 0;        // given by the journal when the entry is added; 0 before
  std::string station;   // the station's name
  int64_t atMs = 0;      // when the unit was found: milliseconds since 1970 (UTC)
  std::string port;      // the port's name (the --port value, or COMn)
  std::string device;    // the device path
  std::string serial;    // the unit's serial number as it reported it (may be blank)
  std::string result;    // the record's result word (programmed, failed, ...)
  bool ok = false;
  std::string error;     // the record's error word; empty when ok
  int64_t tookMs = 0;
  std::string record;    // the unit's whole record: the JSON line that tesmar-cli -j prints
};

// Which entries a listing takes; an empty text or a zero matches every entry.
struct Filter {
  std::string serial;
  std::string result;
  std::string port;
  std::string station;
  int64_t sinceMs = 0;  // entries found at or after this time
  size_t limit = 0;     // the newest so many (0: all); listed oldest first
};

class Journal {
 public:
  virtual ~Journal() = default;
  // Stores e (its id is set) and returns only once it is durable: committed and on disk.
  virtual bool Add(Entry& e, std::string& error) = 0;
  // The entries that match, oldest first.
  virtual bool List(const Filter& f, std::vector<Entry>& out, std::string& error) = 0;
  // Where the journal is, for messages (a file path, or the server's address without a password).
  virtual std::string Where() const = 0;
};

// Opens (and creates when it is not there) the journal at where: "postgresql://..." or
// "postgres://..." for a PostgreSQL server, ":memory:" for one that lives only in this process,
// otherwise an SQLite database file. Null with error set when it cannot be opened.
std::unique_ptr<Journal> OpenJournal(const std::string& where, std::string& error);

// Opens the journal at where to read it: as OpenJournal, but a file that is not there is an
// error (JournalMissing) rather than a new, empty journal.
std::unique_ptr<Journal> OpenJournalToRead(const std::string& where, std::string& error);

// The journal of a production station: opened as OpenJournal and read once, before any module is
// found, so that no module is programmed without a journal to keep its row. Null with error set
// when it cannot be opened or read.
std::unique_ptr<Journal> OpenStationJournal(const std::string& where, std::string& error);

// The default journal's file: journal.sqlite in the user's data folder ($XDG_DATA_HOME/tesmar/,
// ~/.local/share/tesmar/; on Windows %LOCALAPPDATA%\tesmar\). Empty when there is no such folder.
// OpenJournal makes this file's folder when it is missing.
std::string DefaultJournalPath();

// The newest entry of serial (any station), if any. A blank serial has none.
std::optional<Entry> LastOf(Journal& journal, const std::string& serial, std::string& error);

}  // namespace journal
