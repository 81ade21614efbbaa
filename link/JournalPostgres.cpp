// The journal in a PostgreSQL server, for a line of several stations: the same table as in a
// file, each entry committed (and so on the server's disk) before Add returns. A connection that
// broke is made again at the next operation; a server that cannot be reached gives an error
// after a bounded wait, never a hang.
#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "link/JournalStores.h"
#include "res/Texts.h"

namespace journal {
namespace {

using text::Id;

// How long a connection may take before it counts as failed, unless the address says otherwise.
constexpr char kConnectTimeoutS[] = "10";
// How long sent data may stay unacknowledged on a connection that has gone silent.
constexpr char kTcpUserTimeoutMs[] = "15000";
// The table's comment says that it is a journal, and of which format.
constexpr char kMark[] = "tesmar journal ";
// Only one station makes the table at a time: the key of the lock that they take for it.
constexpr char kMakeLock[] = "5412583";

constexpr char kSchema[] =
    "CREATE TABLE units ("
    " id BIGSERIAL PRIMARY KEY,"
    " station TEXT NOT NULL,"
    " at_ms BIGINT NOT NULL,"
    " port TEXT NOT NULL,"
    " device TEXT NOT NULL,"
    " serial TEXT NOT NULL,"
    " result TEXT NOT NULL,"
    " ok BOOLEAN NOT NULL,"
    " error TEXT NOT NULL,"
    " took_ms BIGINT NOT NULL,"
    " record TEXT NOT NULL);"
    "CREATE INDEX units_serial ON units(serial);"
    "CREATE INDEX units_at_ms ON units(at_ms);";

// A query's result, cleared when it goes.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  PGresult* get() const { return r_; }
  bool Is(ExecStatusType status) const { return r_ != nullptr && PQresultStatus(r_) == status; }
  std::string At(int row, int column) const { return PQgetvalue(r_, row, column); }
  bool IsNull(int row, int column) const { return PQgetisnull(r_, row, column) != 0; }

 private:
  PGresult* r_;
};

// The password that the address gives, to be kept out of every message.
std::string PasswordOf(const std::string& uri) {
  std::string password;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
  PQfreemem(error);
  for (PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o)
    if (std::string(o->keyword) == "password" && o->val != nullptr) password = o->val;
  PQconninfoFree(options);
  return password;
}

// libpq's message as one line, without the password.
std::string Reason(const char* message, const std::string& password) {
  std::string reason = message != nullptr ? message : "";
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  for (size_t at = 0; (at = reason.find('\n', at)) != std::string::npos;) reason.replace(at, 1, "; ");
  for (size_t at = 0; (at = reason.find('\t', at)) != std::string::npos;) reason.erase(at, 1);
  if (!password.empty())
    for (size_t at = 0; (at = reason.find(password, at)) != std::string::npos;)
      reason.replace(at, password.size(), "***");
  return reason.empty() ? "no reason given" : reason;
}

class PostgresJournal : public Journal {
 public:
  PostgresJournal(PGconn* conn, std::string uri)
      : conn_(conn), where_(WithoutPassword(uri)), password_(PasswordOf(uri)) {}
  ~PostgresJournal() override { PQfinish(conn_); }

  // False with error set when no connection can be had.
  bool Connected(Id id, std::string& error) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      PQreset(conn_);
      if (PQstatus(conn_) != CONNECTION_OK || !Prepare()) return Fail(id, error);
    }
    return true;
  }

  // The session's settings, after every connection.
  bool Prepare() {
    if (PQsetClientEncoding(conn_, "UTF8") != 0) return false;
    Result r(PQexec(conn_, "SET synchronous_commit = on"));
    return r.Is(PGRES_COMMAND_OK);
  }

  // Finds the table, or makes it (create); false with error set when it is missing or is not a
  // journal's.
  bool Check(bool create, std::string& error) {
    if (!Exec("BEGIN")) return Fail(Id::JournalCannotOpen, error);
    bool ok = CheckTable(create, error);
    if (ok && !Exec("COMMIT")) ok = Fail(Id::JournalCannotWrite, error);
    if (!ok) Exec("ROLLBACK");
    return ok;
  }

  bool Add(Entry& e, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Connected(Id::JournalCannotWrite, error)) return false;
    const std::string atMs = std::to_string(e.atMs);
    const std::string tookMs = std::to_string(e.tookMs);
    const char* values[] = {e.station.c_str(), atMs.c_str(),        e.port.c_str(),
                            e.device.c_str(),  e.serial.c_str(),    e.result.c_str(),
                            e.ok ? "t" : "f",  e.error.c_str(),     tookMs.c_str(),
                            e.record.c_str()};
    // One statement outside a transaction: committed, with the server's synchronous commit, when
    // its result comes.
    Result r(PQexecParams(conn_,
                          "INSERT INTO units (station, at_ms, port, device, serial, result, ok, "
                          "error, took_ms, record) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
                          "RETURNING id",
                          10, nullptr, values, nullptr, nullptr, 0));
    if (!r.Is(PGRES_TUPLES_OK) || PQntuples(r.get()) != 1) return Fail(Id::JournalCannotWrite, error, r.get());
    e.id = std::strtoll(r.At(0, 0).c_str(), nullptr, 10);
    return true;
  }

  bool List(const Filter& f, std::vector<Entry>& out, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    out.clear();
    if (!Connected(Id::JournalCannotRead, error)) return false;
    const std::string since = std::to_string(f.sinceMs);
    const std::string limit = std::to_string(f.limit);
    const char* values[] = {f.serial.c_str(), f.result.c_str(), f.port.c_str(), f.station.c_str(),
                            since.c_str(), f.limit != 0 ? limit.c_str() : nullptr};
    Result r(PQexecParams(conn_,
                          "SELECT id, station, at_ms, port, device, serial, result, ok, error, "
                          "took_ms, record FROM units WHERE ($1 = '' OR serial = $1) AND "
                          "($2 = '' OR result = $2) AND ($3 = '' OR port = $3) AND "
                          "($4 = '' OR station = $4) AND at_ms >= $5::bigint "
                          "ORDER BY at_ms DESC, id DESC LIMIT $6::bigint",
                          6, nullptr, values, nullptr, nullptr, 0));
    if (!r.Is(PGRES_TUPLES_OK)) return Fail(Id::JournalCannotRead, error, r.get());
    const int rows = PQntuples(r.get());
    for (int i = rows - 1; i >= 0; --i) {
      Entry e;
      e.id = std::strtoll(r.At(i, 0).c_str(), nullptr, 10);
      e.station = r.At(i, 1);
      e.atMs = std::strtoll(r.At(i, 2).c_str(), nullptr, 10);
      e.port = r.At(i, 3);
      e.device = r.At(i, 4);
      e.serial = r.At(i, 5);
      e.result = r.At(i, 6);
      e.ok = r.At(i, 7) == "t";
      e.error = r.At(i, 8);
      e.tookMs = std::strtoll(r.At(i, 9).c_str(), nullptr, 10);
      e.record = r.At(i, 10);
      out.push_back(std::move(e));
    }
    return true;
  }

  std::string Where() const override { return where_; }

 private:
  bool Exec(const char* sql) {
    Result r(PQexec(conn_, sql));
    return r.Is(PGRES_COMMAND_OK) || r.Is(PGRES_TUPLES_OK);
  }

  bool Fail(Id id, std::string& error, PGresult* result = nullptr) {
    const char* message = result != nullptr ? PQresultErrorMessage(result) : nullptr;
    if (message == nullptr || *message == '\0') message = PQerrorMessage(conn_);
    error = text::F(id, {where_, Reason(message, password_)});
    return false;
  }

  bool CheckTable(bool create, std::string& error) {
    {
      Result lock(PQexec(conn_, (std::string("SELECT pg_advisory_xact_lock(") + kMakeLock + ")").c_str()));
      if (!lock.Is(PGRES_TUPLES_OK)) return Fail(Id::JournalCannotOpen, error, lock.get());
    }
    Result found(PQexec(conn_,
                        "SELECT to_regclass('units') IS NOT NULL, "
                        "coalesce(obj_description(to_regclass('units'), 'pg_class'), '')"));
    if (!found.Is(PGRES_TUPLES_OK) || PQntuples(found.get()) != 1)
      return Fail(Id::JournalCannotOpen, error, found.get());
    if (found.At(0, 0) != "t") {
      if (!create) {
        error = text::F(Id::JournalMissing, {where_});
        return false;
      }
      const std::string sql = std::string(kSchema) + "COMMENT ON TABLE units IS '" + kMark +
                              std::to_string(kFormat) + "';";
      Result made(PQexec(conn_, sql.c_str()));
      if (!made.Is(PGRES_COMMAND_OK)) return Fail(Id::JournalCannotWrite, error, made.get());
      return true;
    }
    const std::string mark = found.At(0, 1);
    if (mark.rfind(kMark, 0) != 0) {
      error = text::F(Id::JournalNotAJournal, {where_, "its table units is another program's"});
      return false;
    }
    const std::string format = mark.substr(sizeof kMark - 1);
    if (std::atoi(format.c_str()) > kFormat) {
      error = text::F(Id::JournalNewer, {where_, format, std::to_string(kFormat)});
      return false;
    }
    return true;
  }

  std::mutex mutex_;
  PGconn* conn_;
  std::string where_;
  std::string password_;
};

}  // namespace

std::unique_ptr<Journal> OpenPostgresJournal(const std::string& uri, bool create, std::string& error) {
  // The address's own settings come after these and so win over them.
  const char* keywords[] = {"connect_timeout", "tcp_user_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {kConnectTimeoutS, kTcpUserTimeoutMs, "tesmar", uri.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (conn == nullptr) {
    error = text::F(Id::JournalCannotOpen, {WithoutPassword(uri), "out of memory"});
    return nullptr;
  }
  // The server's notices (such as its shutting down) are no message for the station's user.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  auto journal = std::make_unique<PostgresJournal>(conn, uri);
  if (PQstatus(conn) != CONNECTION_OK) {
    error = text::F(Id::JournalCannotOpen, {journal->Where(), Reason(PQerrorMessage(conn), PasswordOf(uri))});
    return nullptr;
  }
  if (!journal->Prepare()) {
    error = text::F(Id::JournalCannotOpen, {journal->Where(), Reason(PQerrorMessage(conn), PasswordOf(uri))});
    return nullptr;
  }
  if (!journal->Check(create, error)) return nullptr;
  return journal;
}

}  // namespace journal
