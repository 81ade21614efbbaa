// The station's journal in a PostgreSQL server: a private server of this test's own (a cluster
// in a temporary folder, on a Unix socket there and a free loopback port), started as an ordinary
// user when the test runs as root. Skipped only where the server's programs are not installed.
#include <arpa/inet.h>
#include <glob.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "link/Journal.h"
#include "res/Texts.h"
#include "tests/support/JournalCases.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

namespace {

using journalcases::Unit;

constexpr char kUser[] = "line";
constexpr char kPassword[] = "Pw-7f3q-secret";

// The folder of the newest installed server's programs (initdb, pg_ctl); empty when none is.
std::string ServerPrograms() {
  glob_t found{};
  std::string newest;
  if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0) {
    // Sorted: the last is the newest of versions with as many digits.
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      const std::string path = found.gl_pathv[i];
      const std::string folder = path.substr(0, path.size() - std::string("initdb").size());
      if (access((folder + "pg_ctl").c_str(), X_OK) == 0 && access(path.c_str(), X_OK) == 0)
        newest = folder;
    }
  }
  globfree(&found);
  return newest;
}

// A loopback port that nothing listens on now.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

bool RunAsUser(const std::string& command, const std::string& folder = {}) {
  return testplatform::RunCommandAsOrdinaryUser(command, folder);
}

// The server, one for all the tests of this file; each test has a database of its own.
class Server {
 public:
  // Starts the server; the empty text, or why it could not be started.
  std::string Start() {
    programs_ = ServerPrograms();
    if (programs_.empty()) return "no PostgreSQL server programs (/usr/lib/postgresql/*/bin)";
    if (dir_.path().empty()) return "no temporary folder";
    data_ = dir_.path() + "data";
    const std::string passwordFile = dir_.path() + "password";
    std::ofstream(passwordFile) << kPassword << "\n";
    // Unix sockets trusted, the loopback port with a password.
    if (!RunAsUser(programs_ + "initdb -D " + data_ + " -U " + kUser + " --pwfile=" + passwordFile +
                       " --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --no-locale"
                       " >" + dir_.path() + "initdb.log 2>&1",
                   dir_.path()))
      return "initdb failed (see " + dir_.path() + "initdb.log)";
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreePort();
      if (StartAgain()) return {};
    }
    return "the server did not start (see " + dir_.path() + "server.log)";
  }

  // Starts the stopped server again on its port.
  bool StartAgain() {
    return RunAsUser(programs_ + "pg_ctl -D " + data_ + " -l " + dir_.path() + "server.log -w -t 60" +
                     " -o \"-p " + std::to_string(port_) + " -c listen_addresses=127.0.0.1" +
                     " -c unix_socket_directories=" + dir_.path().substr(0, dir_.path().size() - 1) +
                     " -c fsync=off\" start >>" + dir_.path() + "pg_ctl.log 2>&1");
  }

  bool Stop() {
    return RunAsUser(programs_ + "pg_ctl -D " + data_ + " -m immediate -w stop >>" + dir_.path() +
                     "pg_ctl.log 2>&1");
  }

  // A new, empty database; its address over the loopback port, with the password.
  std::string NewDatabase() {
    const std::string name = "journal" + std::to_string(++databases_);
    PGconn* admin = PQconnectdb(Address("postgres").c_str());
    PGresult* r = PQexec(admin, ("CREATE DATABASE " + name).c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(admin);
    PQclear(r);
    PQfinish(admin);
    return Address(name);
  }

  std::string Address(const std::string& database) const {
    return std::string("postgresql://") + kUser + ":" + kPassword + "@127.0.0.1:" +
           std::to_string(port_) + "/" + database;
  }
  int port() const { return port_; }

  ~Server() {
    if (!data_.empty()) Stop();
  }

 private:
  TempDir dir_;
  std::string programs_;
  std::string data_;
  int port_ = 0;
  int databases_ = 0;
};

class JournalServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new Server;
    startFailure_ = server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    text::SetCurrent(text::Lang::En);
    // Only missing programs skip: a server that is installed but does not start fails.
    if (startFailure_.rfind("no PostgreSQL", 0) == 0) GTEST_SKIP() << startFailure_;
    ASSERT_EQ(startFailure_, "");
    address_ = server_->NewDatabase();
  }
  std::unique_ptr<journal::Journal> Open(const std::string& address) {
    std::string error;
    auto j = journal::OpenJournal(address, error);
    EXPECT_TRUE(j) << error;
    return j;
  }
  // The address as the journal shows it.
  std::string Shown() const {
    std::string shown = address_;
    shown.erase(shown.find(':', std::string("postgresql://").size()), std::strlen(kPassword) + 1);
    return shown;
  }

  static Server* server_;
  static std::string startFailure_;
  std::string address_;
};

Server* JournalServer::server_ = nullptr;
std::string JournalServer::startFailure_;

TEST_F(JournalServer, KeepsEveryFieldAndFilters) {
  EXPECT_EQ(Shown().find(kPassword), std::string::npos);
  journalcases::ExpectRoundTrip([&] { return Open(address_); }, Shown());
  // Both spellings of the address reach it.
  std::string postgres = address_;
  postgres.replace(0, std::strlen("postgresql"), "postgres");
  auto j = Open(postgres);
  ASSERT_TRUE(j);
  std::vector<journal::Entry> all;
  std::string error;
  EXPECT_TRUE(j->List({}, all, error)) << error;
  EXPECT_EQ(all.size(), 4u);
}

// A line's stations share the server: what one programmed, the other knows at once.
TEST_F(JournalServer, StationsSeeEachOthersUnits) {
  auto east = Open(address_);
  auto west = Open(address_);
  ASSERT_TRUE(east && west);
  std::string error;
  journal::Entry e = Unit("east", 1000, "COM3", "SN1", "programmed");
  ASSERT_TRUE(east->Add(e, error)) << error;
  std::optional<journal::Entry> seen = journal::LastOf(*west, "SN1", error);
  ASSERT_TRUE(seen) << error;
  EXPECT_EQ(seen->station, "east");
  EXPECT_EQ(seen->id, e.id);
  journal::Entry w = Unit("west", 2000, "COM1", "SN1", "failed");
  ASSERT_TRUE(west->Add(w, error)) << error;
  seen = journal::LastOf(*east, "SN1", error);
  ASSERT_TRUE(seen) << error;
  EXPECT_EQ(seen->station, "west");
}

// A server that goes away makes Add fail with a message (after a bounded wait: the connection's
// timeout), and once it is back the journal connects again; no message shows the password.
TEST_F(JournalServer, AServerThatGoesAwayIsAnErrorNotAHang) {
  auto j = Open(address_);
  ASSERT_TRUE(j);
  std::string error;
  journal::Entry e = Unit("east", 1000, "COM3", "SN1", "programmed");
  ASSERT_TRUE(j->Add(e, error)) << error;

  ASSERT_TRUE(server_->Stop());
  journal::Entry lost = Unit("east", 2000, "COM3", "SN2", "programmed");
  EXPECT_FALSE(j->Add(lost, error));
  EXPECT_EQ(error.rfind("the journal " + Shown() + " cannot be written (", 0), 0u) << error;
  std::vector<journal::Entry> all;
  EXPECT_FALSE(j->List({}, all, error));
  EXPECT_EQ(error.rfind("the journal " + Shown() + " cannot be read (", 0), 0u) << error;
  EXPECT_FALSE(journal::OpenJournal(address_, error));
  EXPECT_EQ(error.rfind("the journal " + Shown() + " cannot be opened (", 0), 0u) << error;
  EXPECT_EQ(error.find(kPassword), std::string::npos) << error;

  ASSERT_TRUE(server_->StartAgain());
  journal::Entry later = Unit("east", 3000, "COM3", "SN3", "programmed");
  EXPECT_TRUE(j->Add(later, error)) << error;
  EXPECT_TRUE(j->List({}, all, error)) << error;
  EXPECT_EQ(journalcases::Serials(all), (std::vector<std::string>{"SN1", "SN3"}));
}

TEST_F(JournalServer, RefusesWhatIsNotThereOrNoJournalWithoutShowingThePassword) {
  std::string error;
  // A wrong password, and a database that is not there.
  std::string wrong = address_;
  wrong.replace(wrong.find(kPassword), std::strlen(kPassword), "not-the-Pw-7f3q");
  EXPECT_FALSE(journal::OpenJournal(wrong, error));
  EXPECT_NE(error.find("password authentication failed"), std::string::npos) << error;
  EXPECT_EQ(error.find("not-the-Pw"), std::string::npos) << error;
  EXPECT_FALSE(journal::OpenJournal(server_->Address("none"), error));
  EXPECT_NE(error.find("\"none\" does not exist"), std::string::npos) << error;
  EXPECT_EQ(error.find(kPassword), std::string::npos) << error;
  // To read, the table must be there already; nothing is made.
  EXPECT_FALSE(journal::OpenJournalToRead(address_, error));
  EXPECT_EQ(error, "there is no journal at " + Shown());
  // Another program's table units is left alone.
  PGconn* other = PQconnectdb(address_.c_str());
  PQclear(PQexec(other, "CREATE TABLE units (name TEXT); INSERT INTO units VALUES ('mine')"));
  EXPECT_FALSE(journal::OpenJournal(address_, error));
  EXPECT_EQ(error, "postgresql://line@127.0.0.1:" + std::to_string(server_->port()) + "/" +
                       address_.substr(address_.rfind('/') + 1) +
                       " is not a journal of tesmar-cli (its table units is another program's); it "
                       "was left as it is");
  PGresult* r = PQexec(other, "SELECT name FROM units");
  ASSERT_EQ(PQntuples(r), 1);
  EXPECT_STREQ(PQgetvalue(r, 0, 0), "mine");
  PQclear(r);
  PQfinish(other);
}

}  // namespace
