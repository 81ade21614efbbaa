// The journal in an SQLite database file: one table, units, written in write-ahead-log mode with
// every commit synced, so that an entry that Add has stored survives a crash or a power cut.
// Several stations (processes) may share one file: a writer waits for another's commit.
#include <sqlite3.h>

#include <algorithm>
#include <mutex>

#include "link/JournalStores.h"
#include "res/Texts.h"

namespace journal {
namespace {

using text::Id;

// The database's application id, in its header: "TmJl". A database without it is not ours,
// unless it is empty.
constexpr int kApplicationId = 0x546D4A6C;
// How long a writer waits for another process's transaction before giving up.
constexpr int kBusyTimeoutMs = 15000;

constexpr char kSchema[] =
    "CREATE TABLE units ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " station TEXT NOT NULL,"
    " at_ms INTEGER NOT NULL,"
    " port TEXT NOT NULL,"
    " device TEXT NOT NULL,"
    " serial TEXT NOT NULL,"
    " result TEXT NOT NULL,"
    " ok INTEGER NOT NULL,"
    " error TEXT NOT NULL,"
    " took_ms INTEGER NOT NULL,"
    " record TEXT NOT NULL);"
    "CREATE INDEX units_serial ON units(serial);"
    "CREATE INDEX units_at_ms ON units(at_ms);";

constexpr char kColumns[] = "id, station, at_ms, port, device, serial, result, ok, error, took_ms, record";

// A prepared statement, finalized when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }
  void Text(int i, const std::string& value) {
    sqlite3_bind_text(stmt_, i, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  void Int(int i, int64_t value) { sqlite3_bind_int64(stmt_, i, value); }
  std::string TextAt(int i) const {
    const unsigned char* text = sqlite3_column_text(stmt_, i);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                         static_cast<size_t>(sqlite3_column_bytes(stmt_, i)))
                           : std::string();
  }
  int64_t IntAt(int i) const { return sqlite3_column_int64(stmt_, i); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteJournal : public Journal {
 public:
  SqliteJournal(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  ~SqliteJournal() override { sqlite3_close_v2(db_); }

  bool Add(Entry& e, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The write lock is taken at the start, so that a writer waits (busy timeout) rather than
    // fails when another process commits between its read and its write.
    if (!Exec("BEGIN IMMEDIATE")) return WriteFailed(error);
    Statement insert(db_,
                     "INSERT INTO units (station, at_ms, port, device, serial, result, ok, error, "
                     "took_ms, record) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    if (!insert) return RollBack(error);
    insert.Text(1, e.station);
    insert.Int(2, e.atMs);
    insert.Text(3, e.port);
    insert.Text(4, e.device);
    insert.Text(5, e.serial);
    insert.Text(6, e.result);
    insert.Int(7, e.ok ? 1 : 0);
    insert.Text(8, e.error);
    insert.Int(9, e.tookMs);
    insert.Text(10, e.record);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) return RollBack(error);
    const int64_t id = sqlite3_last_insert_rowid(db_);
    if (!Exec("COMMIT")) return RollBack(error);
    e.id = id;
    return true;
  }

  bool List(const Filter& f, std::vector<Entry>& out, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    out.clear();
    const std::string sql = std::string("SELECT ") + kColumns +
                            " FROM units WHERE (?1 = '' OR serial = ?1) AND (?2 = '' OR result = ?2)"
                            " AND (?3 = '' OR port = ?3) AND (?4 = '' OR station = ?4)"
                            " AND at_ms >= ?5 ORDER BY at_ms DESC, id DESC LIMIT ?6";
    Statement select(db_, sql.c_str());
    if (!select) return ReadFailed(error);
    select.Text(1, f.serial);
    select.Text(2, f.result);
    select.Text(3, f.port);
    select.Text(4, f.station);
    select.Int(5, f.sinceMs);
    select.Int(6, f.limit != 0 ? static_cast<int64_t>(f.limit) : -1);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
      Entry e;
      e.id = select.IntAt(0);
      e.station = select.TextAt(1);
      e.atMs = select.IntAt(2);
      e.port = select.TextAt(3);
      e.device = select.TextAt(4);
      e.serial = select.TextAt(5);
      e.result = select.TextAt(6);
      e.ok = select.IntAt(7) != 0;
      e.error = select.TextAt(8);
      e.tookMs = select.IntAt(9);
      e.record = select.TextAt(10);
      out.push_back(std::move(e));
    }
    if (step != SQLITE_DONE) {
      out.clear();
      return ReadFailed(error);
    }
    std::reverse(out.begin(), out.end());
    return true;
  }

  std::string Where() const override { return path_; }

 private:
  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  bool WriteFailed(std::string& error) {
    error = text::F(Id::JournalCannotWrite, {path_, sqlite3_errmsg(db_)});
    return false;
  }
  bool ReadFailed(std::string& error) {
    error = text::F(Id::JournalCannotRead, {path_, sqlite3_errmsg(db_)});
    return false;
  }
  bool RollBack(std::string& error) {
    WriteFailed(error);
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
    return false;
  }

  std::mutex mutex_;
  sqlite3* db_;
  std::string path_;
};

// The first column of the first row of a query that gives one number; false when it fails.
bool QueryInt(sqlite3* db, const char* sql, int64_t& value) {
  Statement s(db, sql);
  if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return false;
  value = s.IntAt(0);
  return true;
}

enum class Found { Ours, Empty, Other, Newer, Failed };

// What the database holds: a journal of ours, nothing yet, something else, or a journal of a
// later format. Only reads.
Found Inspect(sqlite3* db, int64_t& format) {
  int64_t application = 0;
  int64_t objects = 0;
  if (!QueryInt(db, "PRAGMA application_id", application) ||
      !QueryInt(db, "PRAGMA user_version", format) ||
      !QueryInt(db, "SELECT count(*) FROM sqlite_master", objects))
    return Found::Failed;
  if (application == 0 && objects == 0) return Found::Empty;
  if (application != kApplicationId) return Found::Other;
  if (format > kFormat) return Found::Newer;
  return Found::Ours;
}

}  // namespace

std::unique_ptr<Journal> OpenSqliteJournal(const std::string& path, bool create, std::string& error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    const std::string reason = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    error = text::F(Id::JournalCannotOpen, {path, reason});
    return nullptr;
  }
  auto journal = std::make_unique<SqliteJournal>(db, path);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  auto fail = [&](Id id) {
    error = text::F(id, {path, sqlite3_errmsg(db)});
    return nullptr;
  };
  // Nothing is written before the file is known to be a journal or empty: a file of another
  // kind is left exactly as it was.
  // One read transaction, so that the three looks see one state of the file even while another
  // station makes the table.
  int64_t format = 0;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  Found found = Inspect(db, format);
  if (found == Found::Failed) {
    const int code = sqlite3_errcode(db) & 0xff;
    error = text::F(code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? Id::JournalNotAJournal
                                                                    : Id::JournalCannotOpen,
                    {path, sqlite3_errmsg(db)});
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return nullptr;
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (found == Found::Other) {
    error = text::F(Id::JournalNotAJournal, {path, "another program's database"});
    return nullptr;
  }
  if (found == Found::Newer) {
    error = text::F(Id::JournalNewer, {path, std::to_string(format), std::to_string(kFormat)});
    return nullptr;
  }
  // A file that may not be written opens for reading only: a station must know it now, not at
  // its first unit.
  if (create && sqlite3_db_readonly(db, "main") == 1) {
    error = text::F(Id::JournalCannotWrite, {path, "the file is read-only"});
    return nullptr;
  }
  // Each commit is on disk when it returns: the write-ahead log synced at every commit (or, where
  // the log cannot be kept, the rollback journal with full syncs).
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail(Id::JournalCannotOpen);
  if (found == Found::Empty) {
    // Another station may be making the table at the same time: the write lock decides, and the
    // second finds the first's table.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      return fail(Id::JournalCannotWrite);
    found = Inspect(db, format);
    bool made = true;
    if (found == Found::Empty) {
      const std::string sql = std::string(kSchema) + "PRAGMA application_id=" +
                              std::to_string(kApplicationId) + ";PRAGMA user_version=" +
                              std::to_string(kFormat) + ";";
      made = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!made || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      error = text::F(Id::JournalCannotWrite, {path, sqlite3_errmsg(db)});
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return nullptr;
    }
    if (found == Found::Other || found == Found::Newer || found == Found::Failed) {
      error = text::F(Id::JournalNotAJournal, {path, "another program's database"});
      return nullptr;
    }
  }
  return journal;
}

}  // namespace journal
