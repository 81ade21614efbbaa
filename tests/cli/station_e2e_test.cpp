// tesmar-cli station, the real program against simulated modules on pseudo-terminals: units
// swapped in a jig on one port, three ports at once and a port that appears later, a unit that
// refuses its write, a unit presented twice, and an interrupt in the middle of a module. Every
// record is checked against the published schema.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/CliProcesses.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/SchemaCheck.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace {

using Strings = std::vector<std::string>;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

Strings Lines(const std::string& text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value of a key of a flat JSON record: "SN2" for "serial", "programmed" for "result".
std::string Field(const std::string& record, const std::string& key) {
  const std::string quoted = "\"" + key + "\":";
  const size_t at = record.find(quoted);
  if (at == std::string::npos) return {};
  size_t from = at + quoted.size();
  if (record[from] == '"') {
    const size_t end = record.find('"', from + 1);
    return record.substr(from + 1, end - from - 1);
  }
  const size_t end = record.find_first_of(",}", from);
  return record.substr(from, end - from);
}

class Station : public ::testing::Test, protected CliProcesses {
 protected:
  TempDir dir;
  std::map<std::string, std::unique_ptr<SimProcess>> sims;
  ChildProcess station;

  void SetUp() override {
    const std::string why = Prepare(dir.path());
    if (!why.empty()) GTEST_SKIP() << why;
    std::ofstream(dir.path() + "Type.ini", std::ios::binary) << "Type=T1\r\nSelType=T1\r\n";
    std::ofstream(dir.path() + "T1.ini", std::ios::binary) << ProfileText(0);
  }

  // A jig with a simulated module: its first unit's serial number, then those that swaps bring.
  std::string Jig(const std::string& name, const Strings& serials, const Strings& more = {}) {
    Strings options{"--delay", "10", "--swap-gap", "300", "--serial", serials.front()};
    if (serials.size() > 1) {
      std::string next;
      for (size_t i = 1; i < serials.size(); ++i) next += (i > 1 ? "," : "") + serials[i];
      options.insert(options.end(), {"--next-serials", next});
    }
    options.insert(options.end(), more.begin(), more.end());
    auto sim = std::make_unique<SimProcess>();
    EXPECT_TRUE(sim->Start(simProgram, dir.path() + "T1.ini", links, name, options));
    sims[name] = std::move(sim);
    return links + "/" + name;
  }

  void Start(const Strings& ports, const Strings& more = {}) {
    Strings args{"station", "-j", "--config-dir", dir.path(), "--set", "channel=12"};
    for (const std::string& p : ports) args.insert(args.end(), {"-p", p});
    args.insert(args.end(), more.begin(), more.end());
    ASSERT_TRUE(station.Start(cli, args,
                              {{"XDG_RUNTIME_DIR", runtime}, {"XDG_STATE_HOME", runtime},
                               {"LANG", "C"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}));
  }

  Strings Records() { return Lines(station.Out()); }

  // Waits until done() holds, at most a minute (a hang, not a speed, is what it catches).
  bool Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool UntilRecords(size_t n) {
    return Until([&] { return Records().size() >= n; });
  }

  // Interrupts the station and returns its exit status.
  int Interrupt() {
    station.Signal(SIGINT);
    return station.Wait(std::chrono::seconds(60));
  }
};

// Five units in a jig on one port: each is programmed once, verified, and the next is awaited
// when the one before has gone. One refuses its write; one comes back a second time.
TEST_F(Station, UnitsSwappedInAJig) {
  const std::string jig = Jig("jig", {"SN1", "SN2", "SN3", "SN4", "SN2", "SN5"},
                              {"--refuse-writes-of", "SN3"});
  Start({jig});
  for (size_t n = 1; n <= 6; ++n) {
    ASSERT_TRUE(UntilRecords(n)) << station.Err();
    if (n < 6) sims["jig"]->Swap();
  }
  EXPECT_EQ(Interrupt(), 1) << station.Err();  // a unit failed
  const Strings records = Records();
  ASSERT_EQ(records.size(), 6u);
  const Strings serials{"SN1", "SN2", "SN3", "SN4", "SN2", "SN5"};
  const Strings results{"programmed", "programmed", "failed", "programmed", "repeated",
                        "programmed"};
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i]);
    EXPECT_EQ(Field(records[i], "serial"), serials[i]);
    EXPECT_EQ(Field(records[i], "result"), results[i]);
    EXPECT_EQ(Field(records[i], "port"), jig);
  }
  EXPECT_TRUE(Has(records[2], "\"error\":\"not-verified\""));
  EXPECT_TRUE(Has(records[0], "\"channel\":12"));
  EXPECT_TRUE(Has(station.Err(), "station: 4 programmed, 1 failed, 1 repeated")) << station.Err();
  EXPECT_TRUE(MatchesSchema(station.Out()));
}

// A unit that answers its write late with the values sent and keeps its settings fails, and one
// whose settings reply carries a code outside the tables (power code 9) is never written: no
// write is built from such values.
TEST_F(Station, ALateAnswerAndCodesOutsideTheTablesAreNotTakenForAModule) {
  const std::string late = Jig("late", {"SN1"}, {"--late-write", "1200"});
  const std::string log = dir.path() + "odd.log";
  auto odd = std::make_unique<SimProcess>();
  odd->LogTo(log);
  ASSERT_TRUE(odd->Start(simProgram, dir.path() + "T1.ini", links, "odd",
                         {"--delay", "10", "--serial", "SN9", "--power-index", "9", "--log"}));
  Start({late, links + "/odd"});
  ASSERT_TRUE(UntilRecords(1)) << station.Err();
  // The station has asked the odd unit for its settings again and again by now.
  auto asked = [&] {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t n = 0;
    for (size_t at = text.find("<- AA 55 03"); at != std::string::npos;
         at = text.find("<- AA 55 03", at + 1)) {
      ++n;
    }
    return n >= 3 ? text : std::string();
  };
  ASSERT_TRUE(Until([&] { return !asked().empty(); })) << station.Err();
  EXPECT_EQ(Interrupt(), 1) << station.Err();
  const Strings records = Records();
  ASSERT_EQ(records.size(), 1u) << station.Out();
  EXPECT_EQ(Field(records[0], "serial"), "SN1");
  EXPECT_EQ(Field(records[0], "result"), "failed");
  EXPECT_TRUE(Has(records[0], "\"error\":\"not-verified\"")) << records[0];
  EXPECT_FALSE(Has(asked(), "<- AA 55 02")) << asked();
  EXPECT_TRUE(MatchesSchema(station.Out()));
}

// Three ports at once, and with "all" a port that appears while the station runs.
TEST_F(Station, ManyPortsAndPortsThatComeLater) {
  Jig("a", {"SA1"});
  Jig("b", {"SB1"});
  Start({"all"});
  ASSERT_TRUE(UntilRecords(2)) << station.Err();
  Jig("c", {"SC1"});  // plugged in later
  ASSERT_TRUE(UntilRecords(3)) << station.Err();
  EXPECT_EQ(Interrupt(), 0) << station.Err();
  std::map<std::string, std::string> results;
  for (const std::string& r : Records()) results[Field(r, "serial")] = Field(r, "result");
  EXPECT_EQ(results, (std::map<std::string, std::string>{
                         {"SA1", "programmed"}, {"SB1", "programmed"}, {"SC1", "programmed"}}));
  EXPECT_TRUE(MatchesSchema(station.Out()));
}

// An interrupt while a module is being programmed: that module is finished and reported, then
// the station ends.
TEST_F(Station, AnInterruptFinishesTheModuleInHand) {
  const std::string jig = Jig("slow", {"SN1"}, {"--delay", "400"});
  const std::string trace = dir.path() + "trace.txt";
  Start({jig}, {"--trace", trace});
  // The write request (header aa 55, code 02) is on the line.
  ASSERT_TRUE(Until([&] {
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    return Has(text.str(), "aa 55 02");
  })) << station.Err();
  EXPECT_EQ(Interrupt(), 0) << station.Err();
  const Strings records = Records();
  ASSERT_EQ(records.size(), 1u) << station.Err();
  EXPECT_EQ(Field(records[0], "result"), "programmed");
  EXPECT_TRUE(MatchesSchema(station.Out()));
}

}  // namespace
