// The station's journal in an SQLite file: what is added comes back whole and filtered, after the
// file is opened again and from several processes at once; a file that is not a journal is
// refused and left as it was; the user's own journal lives in the user's data folder.
#include "link/Journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "link/JournalStores.h"
#include "res/Texts.h"
#include "tests/support/JournalCases.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPlatform.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using journalcases::ReadAll;
using journalcases::Unit;

class JournalFile : public ::testing::Test {
 protected:
  void SetUp() override { text::SetCurrent(text::Lang::En); }
  std::unique_ptr<journal::Journal> Open(const std::string& path) {
    std::string error;
    auto j = journal::OpenJournal(path, error);
    EXPECT_TRUE(j) << error;
    return j;
  }
  TempDir dir_;
};

TEST_F(JournalFile, KeepsEveryFieldAcrossOpeningsAndFiltersOldestFirst) {
  const std::string path = dir_.path() + "j 记录.sqlite";
  journalcases::ExpectRoundTrip([&] { return Open(path); }, path);
}

// Anything but an empty file or a journal is refused before a byte of it is written.
TEST_F(JournalFile, RefusesWhatIsNoJournalAndLeavesItAlone) {
  const std::string notes = dir_.path() + "notes.txt";
  std::ofstream(std::filesystem::u8path(notes), std::ios::binary) << "SN1 programmed\nSN2 failed\n";
  const std::string other = dir_.path() + "other.sqlite";  // another program's database
  const std::string newer = dir_.path() + "newer.sqlite";  // a journal of a later format
  ASSERT_TRUE(Open(newer));
  auto run = [](const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  run(other, "CREATE TABLE units (name TEXT); INSERT INTO units VALUES ('mine')");
  run(newer, "PRAGMA user_version=2");

  struct Case {
    std::string path;
    std::string says;
  };
  const Case cases[] = {
      {notes, "is not a journal of tesmar-cli (file is not a database)"},
      {other, "is not a journal of tesmar-cli"},
      {newer, "was made by a newer program (format 2; this one knows up to 1)"},
  };
  for (const Case& c : cases) {
    const std::string before = ReadAll(c.path);
    for (bool toRead : {false, true}) {
      std::string error;
      auto j = toRead ? journal::OpenJournalToRead(c.path, error) : journal::OpenJournal(c.path, error);
      EXPECT_FALSE(j) << c.path;
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
      EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
    EXPECT_EQ(ReadAll(c.path), before) << c.path;
  }

  // To read, a journal must be there already; a folder that is not there is no journal either.
  std::string error;
  EXPECT_FALSE(journal::OpenJournalToRead(dir_.path() + "none.sqlite", error));
  EXPECT_EQ(error, "there is no journal at " + dir_.path() + "none.sqlite");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(dir_.path() + "none.sqlite")));
  EXPECT_FALSE(journal::OpenJournal(dir_.path() + "no folder/j.sqlite", error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

// Stations in processes of their own add to one file at once: each waits for the other's commit
// and no entry is lost.
TEST_F(JournalFile, StationsShareOneFile) {
  const std::string path = dir_.path() + "shared.sqlite";
  constexpr int kStations = 3;
  constexpr int kUnits = 40;
  auto station = [&](int n) {
    std::string error;
    auto j = journal::OpenJournal(path, error);
    if (!j) return error;
    for (int i = 0; i < kUnits; ++i) {
      journal::Entry e = Unit("S" + std::to_string(n), i, "COM1", "SN" + std::to_string(i), "programmed");
      if (!j->Add(e, error)) return error;
    }
    return std::string();
  };
#ifdef _WIN32
  std::vector<std::string> errors(kStations);
  std::vector<std::thread> threads;
  for (int n = 0; n < kStations; ++n) threads.emplace_back([&, n] { errors[n] = station(n); });
  for (auto& t : threads) t.join();
  for (const auto& e : errors) EXPECT_EQ(e, "");
#else
  std::vector<pid_t> children;
  for (int n = 0; n < kStations; ++n) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string error = station(n);
      if (!error.empty()) std::fprintf(stderr, "station %d: %s\n", n, error.c_str());
      _exit(error.empty() ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
#endif
  auto j = Open(path);
  ASSERT_TRUE(j);
  for (int n = 0; n < kStations; ++n) {
    journal::Filter f;
    f.station = "S" + std::to_string(n);
    std::vector<journal::Entry> found;
    std::string error;
    ASSERT_TRUE(j->List(f, found, error)) << error;
    EXPECT_EQ(found.size(), static_cast<size_t>(kUnits)) << f.station;
  }
}

TEST(JournalPlace, TheUsersDataFolderMadeOnFirstUse) {
  TempDir dir;
#ifdef _WIN32
  testplatform::ScopedEnv data("LOCALAPPDATA", dir.path().c_str());
  EXPECT_EQ(journal::DefaultJournalPath(), dir.path() + "tesmar\\journal.sqlite");
#else
  testplatform::ScopedEnv home("HOME", (dir.path() + "home").c_str());
  testplatform::ScopedEnv relative("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(journal::DefaultJournalPath(), dir.path() + "home/.local/share/tesmar/journal.sqlite");
  testplatform::ScopedEnv data("XDG_DATA_HOME", (dir.path() + "data").c_str());
  EXPECT_EQ(journal::DefaultJournalPath(), dir.path() + "data/tesmar/journal.sqlite");
#endif
  std::string error;
  auto j = journal::OpenJournal(journal::DefaultJournalPath(), error);
  ASSERT_TRUE(j) << error;
  journal::Entry e = Unit("A", 1, "COM1", "SN1", "programmed");
  ASSERT_TRUE(j->Add(e, error)) << error;
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(journal::DefaultJournalPath())));
}

// Where a server's journal is shown, its password is not.
TEST(JournalPlace, AServersAddressIsShownWithoutItsPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://line:s3cret@db.example:5433/tesmar", "postgresql://line@db.example:5433/tesmar"},
      {"postgres://line:p@ss:w@db/x?sslmode=require&password=s3cret",
       "postgres://line@db/x?sslmode=require"},
      {"postgresql:///tesmar?host=/run/pg&password=s3cret&user=line",
       "postgresql:///tesmar?host=/run/pg&user=line"},
      {"postgresql://line@db", "postgresql://line@db"},
      {"postgresql://db:5432", "postgresql://db:5432"},
  };
  for (const auto& c : cases) EXPECT_EQ(journal::WithoutPassword(c.first), c.second);
}

}  // namespace
