// tesmar-cli journal, run in-process on a journal file: what it lists and how (text, JSON lines,
// CSV), its filters, its refusals and their statuses, in both languages.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

#include "cli/Cli.h"
#include "cli/JournalReport.h"
#include "link/Json.h"
#include "link/Journal.h"
#include "tests/support/JournalCases.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPlatform.h"
#ifndef _WIN32
#include "tests/support/SchemaCheck.h"
#endif

namespace {

using Strings = std::vector<std::string>;
using journalcases::Unit;

// 2026-12-17 00:00:00 UTC.
constexpr int64_t kDay = 1797465600000;
constexpr int64_t kHour = 3600 * 1000;

Strings Lines(const std::string& text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class NoClock : public Clock {
 public:
  int64_t NowMs() override { return 0; }
  void SleepMs(int) override {}
};

// The times of day in China, which has no daylight saving time: UTC+8.
class ChinaTime {
 public:
  ChinaTime() { Set(); }
  ~ChinaTime() {
    tz_.reset();
    Set();
  }

 private:
  static void Set() {
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
  }
  std::unique_ptr<testplatform::ScopedEnv> tz_ = std::make_unique<testplatform::ScopedEnv>("TZ", "CST-8");
};

TEST(JournalSince, DatesAndTimesInLocalTimeOrUtc) {
  ChinaTime china;
  const int64_t now = kDay + 10 * kHour;  // 18:00 in China
  const std::pair<const char*, int64_t> good[] = {
      {"2026-12-17Z", kDay},
      {"2026-12-17T14:30Z", kDay + 14 * kHour + 30 * 60000},
      {"2026-12-17", kDay - 8 * kHour},
      {"2026-12-17 14:30", kDay + 6 * kHour + 30 * 60000},
      {"2026-12-17t14:30:15", kDay + 6 * kHour + 30 * 60000 + 15000},
      {"14:30", kDay + 6 * kHour + 30 * 60000},
      {"06:30:15Z", kDay + 6 * kHour + 30 * 60000 + 15000},
  };
  for (const auto& c : good) {
    int64_t ms = -1;
    EXPECT_TRUE(cli::ParseSince(c.first, now, ms)) << c.first;
    EXPECT_EQ(ms, c.second) << c.first;
  }
  for (const char* bad : {"", "Z", "2026-13-01", "2026-02-30", "2026-12-17 24:00", "14:3", "14:30:",
                          "2026/12/17", "yesterday", "2026-12-17x14:30", "1969-12-31", "2026-12-1",
                          "14:30:15:00", " 14:30", "2026-12-17 14:30 "}) {
    int64_t ms = -1;
    EXPECT_FALSE(cli::ParseSince(bad, now, ms)) << bad;
  }
}

TEST(JournalCsv, QuotesWhatItMust) {
  journal::Entry e = Unit("东站, \"A\"", kDay + 1234, "COM3", "SN1", "failed");
  e.id = 7;
  e.record = "{\"a\":1,\n\"b\":\"x\"}";
  EXPECT_EQ(cli::JournalCsvHeader(),
            "id,station,time,port,device,serial,result,ok,error,took_ms,record\r\n");
  EXPECT_EQ(cli::JournalCsvRow(e),
            "7,\"东站, \"\"A\"\"\",2026-12-17T00:00:01.234Z,COM3,/dev/COM3,SN1,failed,false,"
            "no-answer,234,\"{\"\"a\"\":1,\n\"\"b\"\":\"\"x\"\"}\"\r\n");
}

TEST(JournalJson, TheStoredRecordStandsInTheRowWhenItIsAnObject) {
  const std::pair<const char*, bool> records[] = {
      {"{\"port\":\"COM3\",\"n\":[1,-2.5e3,true,null,{}],\"s\":\"\\u4e2d\\\"\"}", true},
      {" {} ", true},
      {"", false},
      {"[1]", false},
      {"{\"a\":1", false},
      {"{\"a\":1}{", false},
      {"{\"a\":01}", false},
      {"{\"a\":\"\\x\"}", false},
      {"{a:1}", false},
  };
  for (const auto& r : records) {
    EXPECT_EQ(cli::IsJsonObject(r.first), r.second) << r.first;
    journal::Entry e = Unit("A", kDay, "COM3", "SN1", "programmed");
    e.record = r.first;
    const std::string row = cli::JournalJson(e);
    const std::string tail = r.second ? std::string(r.first) : modlink::JsonString(r.first);
    EXPECT_NE(row.find(",\"record\":"), std::string::npos) << row;
    EXPECT_EQ(row.substr(row.find(",\"record\":") + 10), tail + "}") << row;
  }
}

class JournalCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path() + "journal.sqlite";
    std::string error;
    auto j = journal::OpenJournal(path_, error);
    ASSERT_TRUE(j) << error;
    std::vector<journal::Entry> entries = {
        Unit("east", kDay + 1 * kHour, "COM3", "SN1", "programmed"),
        Unit("east", kDay + 2 * kHour, "COM4", "SN2", "failed"),
        Unit("west", kDay + 3 * kHour, "COM3", "SN1", "programmed"),
        Unit("west", kDay + 4 * kHour, "COM3", "", "failed"),
    };
    entries[3].record = "not json";
    for (auto& e : entries) ASSERT_TRUE(j->Add(e, error)) << error;
  }
  int Run(Strings args) {
    out_.str("");
    err_.str("");
    cli::System s;
    s.clock = &clock_;
    s.out = &out_;
    s.err = &err_;
    return cli::Run(args, s);
  }
  Strings Listed(Strings args) {
    args.insert(args.begin(), {"journal", "--journal", path_});
    const int status = Run(args);
    EXPECT_EQ(status, 0) << err_.str();
    return Lines(out_.str());
  }

  ChinaTime china_;
  TempDir dir_;
  std::string path_;
  NoClock clock_;
  std::ostringstream out_, err_;
};

TEST_F(JournalCommand, ListsFiltersAndFormats) {
  EXPECT_EQ(Listed({}), (Strings{"2026-12-17 09:00:00  east  COM3  SN1  programmed",
                                 "2026-12-17 10:00:00  east  COM4  SN2  failed      no-answer",
                                 "2026-12-17 11:00:00  west  COM3  SN1  programmed",
                                 "2026-12-17 12:00:00  west  COM3  -    failed      no-answer"}));
  struct Case {
    Strings args;
    size_t count;
    const char* first;  // the first line's start
  };
  const Case cases[] = {
      {{"--serial", "SN1"}, 2, "2026-12-17 09:00:00  east"},
      {{"--result=failed"}, 2, "2026-12-17 10:00:00  east"},
      {{"-p", "COM3", "--station", "west"}, 2, "2026-12-17 11:00:00  west"},
      {{"--since", "2026-12-17 10:30"}, 2, "2026-12-17 11:00:00  west"},
      {{"--since", "2026-12-17T02:00Z"}, 3, "2026-12-17 10:00:00  east"},
      {{"--last", "3", "--serial", "SN1"}, 2, "2026-12-17 09:00:00  east"},
      {{"--last", "1"}, 1, "2026-12-17 12:00:00  west"},
  };
  for (const Case& c : cases) {
    const Strings lines = Listed(c.args);
    ASSERT_EQ(lines.size(), c.count) << c.args.front();
    EXPECT_EQ(lines[0].rfind(c.first, 0), 0u) << lines[0];
  }

  // CSV: a header and a row for each.
  const Strings csv = Listed({"--csv", "--station", "east"});
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(csv[0], "id,station,time,port,device,serial,result,ok,error,took_ms,record\r");
  EXPECT_EQ(csv[2].rfind("2,east,2026-12-17T02:00:00.000Z,COM4,/dev/COM4,SN2,failed,false,no-answer,0,", 0), 0u)
      << csv[2];

  // JSON lines: the rows, each with its record.
  const Strings json = Listed({"-j"});
  ASSERT_EQ(json.size(), 4u);
  EXPECT_EQ(json[0],
            "{\"id\":1,\"station\":\"east\",\"time\":\"2026-12-17T01:00:00.000Z\",\"port\":\"COM3\","
            "\"device\":\"/dev/COM3\",\"serial\":\"SN1\",\"result\":\"programmed\",\"ok\":true,"
            "\"error\":null,\"took_ms\":0,\"record\":{\"serial\":\"SN1\",\"result\":\"programmed\"}}");
  EXPECT_NE(json[3].find("\"serial\":\"\",\"result\":\"failed\",\"ok\":false,\"error\":\"no-answer\""),
            std::string::npos) << json[3];
  EXPECT_NE(json[3].find("\"record\":\"not json\"}"), std::string::npos) << json[3];
#ifndef _WIN32
  EXPECT_TRUE(MatchesSchema(out_.str()));
#endif

  // Nothing matches: nothing listed, said on standard error in text, still 0.
  EXPECT_EQ(Listed({"--serial", "SN9"}), Strings{});
  EXPECT_EQ(err_.str(), "tesmar-cli: no module in the journal " + path_ + " matches\n");
  EXPECT_EQ(Listed({"--serial", "SN9", "--csv"}).size(), 1u);
  EXPECT_EQ(err_.str(), "");
}

TEST_F(JournalCommand, RefusalsAndTheirStatusesInBothLanguages) {
  struct Case {
    Strings args;
    int status;
    const char* en;
    const char* zh;
  };
  const std::string missing = dir_.path() + "none.sqlite";
  const std::string notJournal = dir_.path() + "notes.txt";
  std::ofstream(notJournal) << "SN1 programmed\n";
  const Case cases[] = {
      {{"journal", "--journal", missing}, 2, "there is no journal at ", "不存在"},
      {{"journal", "--journal", notJournal}, 2, "is not a journal of tesmar-cli", "不是 tesmar-cli 的记录库"},
      {{"journal", "--since", "yesterday"}, 2, "--since yesterday: give a date and time", "--since yesterday：请写成"},
      {{"journal", "--last", "0"}, 2, "--last 0: give a whole number above 0", "--last 0：请给出大于 0 的整数"},
      {{"journal", "-j", "--csv"}, 2, "give -j or --csv, not both", "-j 和 --csv 只能选一个"},
      {{"journal", "-p", "COM3", "-p", "COM4"}, 2, "give --port once", "只给出一次 --port"},
      {{"journal", "--type", "T1"}, 2, "--type is no option of the journal command", "--type 不用于 journal 命令"},
      {{"read", "-p", "COM3", "--serial", "SN1"}, 2, "--serial is an option of the journal command", "--serial 只用于 journal 命令"},
      {{"read", "-p", "COM3", "--journal", "x"}, 2, "--journal is an option of the station and journal", "--journal 只用于 station 和 journal 命令"},
  };
  for (const Case& c : cases) {
    for (const char* lang : {"en", "zh_CN"}) {
      Strings args = c.args;
      args.insert(args.end(), {"--lang", lang});
      EXPECT_EQ(Run(args), c.status) << args[1];
      const char* says = std::string(lang) == "en" ? c.en : c.zh;
      EXPECT_NE(err_.str().find(says), std::string::npos) << err_.str();
      EXPECT_EQ(out_.str(), "");
    }
  }
  // Nothing of a missing journal was made.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(missing)));
  // The help is the journal's own.
  EXPECT_EQ(Run({"journal", "--help"}), 0);
  EXPECT_EQ(out_.str().rfind("usage: tesmar-cli journal", 0), 0u) << out_.str();
  EXPECT_NE(out_.str().find("--csv"), std::string::npos);
  EXPECT_EQ(out_.str().find("--baud"), std::string::npos);
}

// Without --journal: the user's own journal, in the data folder.
TEST_F(JournalCommand, TheUsersJournalByDefault) {
#ifdef _WIN32
  testplatform::ScopedEnv data("LOCALAPPDATA", dir_.path().c_str());
#else
  testplatform::ScopedEnv data("XDG_DATA_HOME", dir_.path().c_str());
#endif
  EXPECT_EQ(Run({"journal", "--lang", "en"}), 2);
  EXPECT_EQ(err_.str(), "tesmar-cli: there is no journal at " + journal::DefaultJournalPath() + "\n");
  std::string error;
  auto j = journal::OpenJournal(journal::DefaultJournalPath(), error);
  ASSERT_TRUE(j) << error;
  journal::Entry e = Unit("east", kDay, "COM9", "SN9", "programmed");
  ASSERT_TRUE(j->Add(e, error)) << error;
  EXPECT_EQ(Run({"journal"}), 0) << err_.str();
  EXPECT_EQ(Lines(out_.str()), Strings{"2026-12-17 08:00:00  east  COM9  SN9  programmed"});
}

}  // namespace
