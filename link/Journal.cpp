#include "link/Journal.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "config/Paths.h"
#include "config/UserDirs.h"
#include "link/JournalStores.h"
#include "res/Texts.h"

namespace journal {
namespace {

// An empty text field matches every entry, and the time test is inclusive, so an entry at exactly
// sinceMs is kept.
bool Matches(const Filter& f, const Entry& e) {
  return (f.serial.empty() || f.serial == e.serial) && (f.result.empty() || f.result == e.result) &&
         (f.port.empty() || f.port == e.port) && (f.station.empty() || f.station == e.station) &&
         e.atMs >= f.sinceMs;
}

// A journal that lives only as long as the process: for tests and for a run that keeps none.
class MemoryJournal : public Journal {
 public:
  bool Add(Entry& e, std::string&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Entries are never removed, so ids run 1, 2, 3 in the order of adding and are never reused.
    e.id = static_cast<int64_t>(entries_.size()) + 1;
    entries_.push_back(e);
    return true;
  }
  bool List(const Filter& f, std::vector<Entry>& out, std::string&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    out.clear();
    for (const Entry& e : entries_)
      if (Matches(f, e)) out.push_back(e);
    // entries_ is in adding order, so erasing from the front keeps the last added: five matches
    // with limit 2 keep the fourth and fifth, still oldest first.
    if (f.limit && out.size() > f.limit) out.erase(out.begin(), out.end() - f.limit);
    return true;
  }
  std::string Where() const override { return ":memory:"; }

 private:
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace

namespace {

using text::Id;

constexpr char kFileName[] = "journal.sqlite";

bool IsServer(const std::string& where) {
  // rfind with position 0 can only match at the start, so this is a prefix test.
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::u8path(utf8); }

std::unique_ptr<Journal> Open(const std::string& where, bool create, std::string& error) {
  if (where == ":memory:") return std::make_unique<MemoryJournal>();
  if (IsServer(where)) {
#ifdef TESMAR_JOURNAL_POSTGRES
    return OpenPostgresJournal(where, create, error);
#else
    // The address is shown with its password removed, as in every message about a server.
    error = text::F(Id::JournalNotInBuild, {WithoutPassword(where), "PostgreSQL"});
    return nullptr;
#endif
  }
  if (where.empty()) {
    error = text::T(Id::JournalNoUserFolder);
    return nullptr;
  }
  std::error_code ec;
  // Only a read-only open checks this; when exists fails it returns false and sets ec, so that
  // case is also reported as missing.
  if (!create && !std::filesystem::exists(PathOf(where), ec)) {
    error = text::F(Id::JournalMissing, {where});
    return nullptr;
  }
#ifdef TESMAR_JOURNAL_SQLITE
  // The user's own journal is made with its folder on first use; another file's folder is the
  // user's to make.
  if (create && where == DefaultJournalPath()) {
    const std::filesystem::path folder = PathOf(where).parent_path();
    if (!std::filesystem::is_directory(folder, ec)) {
      std::filesystem::create_directories(folder, ec);
      if (ec) {
        error = text::F(Id::JournalCannotMakeFolder, {folder.u8string(), ec.message()});
        return nullptr;
      }
    }
  }
  return OpenSqliteJournal(where, create, error);
#else
  error = text::F(Id::JournalNotInBuild, {where, "SQLite"});
  return nullptr;
#endif
}

}  // namespace

std::unique_ptr<Journal> OpenJournal(const std::string& where, std::string& error) {
  return Open(where, true, error);
}

std::unique_ptr<Journal> OpenJournalToRead(const std::string& where, std::string& error) {
  return Open(where, false, error);
}

std::unique_ptr<Journal> OpenStationJournal(const std::string& where, std::string& error) {
  std::unique_ptr<Journal> journal = OpenJournal(where, error);
  std::vector<Entry> some;
  Filter newest;
  newest.limit = 1;
  // A store that opens but cannot be read fails here, before any module is found, and the opened
  // journal is dropped.
  if (!journal || !journal->List(newest, some, error)) return nullptr;
  return journal;
}

std::string DefaultJournalPath() {
  const std::string folder = cfg::UserDataDir();
  // An empty folder gives an empty path, which Open reports as JournalNoUserFolder.
  return folder.empty() ? std::string() : folder + kFileName;
}

std::string WithoutPassword(const std::string& uri) {
  const size_t start = uri.find("://");
  if (start == std::string::npos) return uri;
  const size_t authority = start + 3;
  size_t end = uri.find_first_of("/?", authority);
  if (end == std::string::npos) end = uri.size();
  std::string shown = uri.substr(0, authority);
  // The last '@' before the path ends the user part; one found before authority lies in the scheme
  // and is ignored.
  const size_t at = uri.rfind('@', end - 1);
  if (at != std::string::npos && at >= authority) {
    const size_t colon = uri.find(':', authority);
    shown += uri.substr(authority, (colon < at ? colon : at) - authority) + "@";
    shown += uri.substr(at + 1, end - at - 1);
  } else {
    shown += uri.substr(authority, end - authority);
  }
  const size_t query = uri.find('?', end);
  shown += uri.substr(end, (query == std::string::npos ? uri.size() : query) - end);
  if (query == std::string::npos) return shown;
  // The parameters but the password.
  std::string kept;
  size_t from = query + 1;
  // The loop runs with from at uri.size() too, so a trailing '&' yields an empty parameter, which
  // is skipped.
  while (from <= uri.size()) {
    size_t amp = uri.find('&', from);
    if (amp == std::string::npos) amp = uri.size();
    const std::string parameter = uri.substr(from, amp - from);
    if (!parameter.empty() && parameter.rfind("password=", 0) != 0 && parameter != "password")
      kept += (kept.empty() ? "?" : "&") + parameter;
    from = amp + 1;
  }
  return shown + kept;
}

std::optional<Entry> LastOf(Journal& journal, const std::string& serial, std::string& error) {
  if (serial.empty()) return std::nullopt;
  Filter f;
  f.serial = serial;
  f.limit = 1;
  std::vector<Entry> found;
  // With limit 1, List gives at most the newest entry, which back() returns.
  if (!journal.List(f, found, error) || found.empty()) return std::nullopt;
  return found.back();
}

}  // namespace journal
