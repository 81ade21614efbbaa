// tesmar-cli station, the real program against simulated modules on pseudo-terminals: units
// swapped in a jig on one port, three ports at once and a port that appears later, a unit that
// refuses its write, a unit presented twice, blank serial numbers, units that already hold the
// settings, two units of one serial number at once, a unit swapped before its read-back, a unit
// slow to answer after its programming, ports busy or not there, and interrupts. Every record is
// checked against the published schema.
#include <sys/file.h>
#include <fcntl.h>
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
    journal = dir.path() + "journal.sqlite";
  }

  // A jig with a simulated module: its first unit's serial number, then those that swaps bring.
  std::string Jig(const std::string& name, const Strings& serials, const Strings& more = {}) {
    const std::vector<std::string> options = SimProcess::JigOptions(serials, more);
    auto sim = std::make_unique<SimProcess>();
    EXPECT_TRUE(sim->Start(simProgram, dir.path() + "T1.ini", links, name, options));
    sims[name] = std::move(sim);
    return links + "/" + name;
  }

  std::string journal;  // a file of the test's own

  void Start(const Strings& ports, const Strings& more = {}, bool json = true) {
    StartOn(station, ports, more, json);
  }
  void StartOn(ChildProcess& child, const Strings& ports, const Strings& more = {},
               bool json = true) {
    Strings args{"station", "--config-dir", dir.path(), "--set", "channel=12",
                 "--journal", journal};
    if (json) args.push_back("-j");
    for (const std::string& p : ports) args.insert(args.end(), {"-p", p});
    args.insert(args.end(), more.begin(), more.end());
    ASSERT_TRUE(child.Start(cli, args,
                              {{"XDG_RUNTIME_DIR", runtime}, {"XDG_STATE_HOME", runtime},
                               {"XDG_DATA_HOME", runtime}, {"LANG", "C"}, {"LC_ALL", ""},
                               {"LC_MESSAGES", ""}}));
  }

  // The records of units (not of ports).
  Strings Units() {
    Strings units;
    for (const std::string& r : Records())
      if (!Has(r, "\"event\":")) units.push_back(r);
    return units;
  }
  bool UntilUnits(size_t n) {
    return Until([&] { return Units().size() >= n; });
  }
  bool UntilOut(const std::string& part) {
    return Until([&] { return Has(station.Out(), part); });
  }
  bool UntilFile(const std::string& path, const std::string& part) {
    return Until([&] {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      return Has(text.str(), part);
    });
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

// Units in a jig on one port: each is programmed, verified, and the next is awaited when the
// one before has gone. One refuses its write; one comes back a second time, with the settings
// of a new unit: programmed again, its earlier record told. Blank serial numbers decide nothing.
TEST_F(Station, UnitsSwappedInAJig) {
  const Strings serials{"SN1", "SN2", "SN3", "SN4", "SN2", "000000000000", "000000000000"};
  const std::string jig = Jig("jig", serials, {"--refuse-writes-of", "SN3"});
  Start({jig}, {"--station", "line-1"});
  for (size_t n = 1; n <= serials.size(); ++n) {
    ASSERT_TRUE(UntilRecords(n)) << station.Err();
    if (n < serials.size()) sims["jig"]->Swap();
  }
  EXPECT_EQ(Interrupt(), 1) << station.Err();  // a unit failed
  const Strings records = Records();
  ASSERT_EQ(records.size(), serials.size());
  const Strings results{"programmed", "programmed", "failed", "programmed",
                        "programmed", "programmed", "programmed"};
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i]);
    EXPECT_EQ(Field(records[i], "serial"), serials[i]);
    EXPECT_EQ(Field(records[i], "result"), results[i]);
    EXPECT_EQ(Field(records[i], "port"), jig);
    EXPECT_EQ(Field(records[i], "station"), "line-1");
    EXPECT_TRUE(Has(records[i], "\"after\":{\"baud\":9600,\"parity\":\"None\",\"address\":0,"
                                "\"air_rate\":9600,\"freq_mhz\":433.500,\"channel\":"));
    // Only the second SN2 was seen before; blank serial numbers never are.
    EXPECT_EQ(Has(records[i], "\"seen_before\":null"), i != 4);
  }
  EXPECT_TRUE(Has(records[2], "\"error\":\"not-verified\",\"detail\":\"asked and reported differ: channel 12->0\""));
  EXPECT_TRUE(Has(records[0], "\"channel\":12"));
  EXPECT_TRUE(Has(records[4], "\"seen_before\":{\"time\":\"")) << records[4];
  EXPECT_TRUE(Has(records[4], "\"station\":\"line-1\",\"port\":\"" + jig + "\",\"result\":\"programmed\"}"));
  EXPECT_TRUE(Has(station.Err(), "station: 6 programmed, 0 already set, 1 failed (SN3) in 0:0")) << station.Err();
  EXPECT_TRUE(MatchesSchema(station.Out()));
}

// The settings decide: a unit that holds them already is told so and nothing is written; with
// --refuse-repeats a serial number seen before fails, never ok.
TEST_F(Station, SettingsDecideAndRepeatsCanBeRefused) {
  const std::string set = Jig("set", {"SA1"}, {"--channel", "12"});
  const std::string again = Jig("again", {"SR1", "SR1"});
  const std::string trace = dir.path() + "trace.txt";
  Start({set, again}, {"--refuse-repeats", "--trace", trace});
  ASSERT_TRUE(UntilRecords(2)) << station.Err();
  sims["again"]->Swap();
  ASSERT_TRUE(UntilRecords(3)) << station.Err();
  EXPECT_EQ(Interrupt(), 1) << station.Err();
  std::map<std::string, Strings> results;
  for (const std::string& r : Records()) results[Field(r, "serial")].push_back(Field(r, "result"));
  EXPECT_EQ(results["SA1"], Strings{"already-set"});
  EXPECT_EQ(results["SR1"], (Strings{"programmed", "failed"}));
  for (const std::string& r : Records()) {
    if (Field(r, "serial") == "SA1") {
      EXPECT_TRUE(Has(r, "\"ok\":true,\"error\":null")) << r;
      EXPECT_TRUE(Has(r, "\"asked\":null,\"after\":null")) << r;
    }
    if (Field(r, "result") == "failed") {
      EXPECT_TRUE(Has(r, "\"ok\":false,\"error\":\"repeat\"")) << r;
    }
  }
  // Nothing was written to SA1's port, and the refused repeat was not written either: one write
  // request (header aa 55, code 02) in the whole trace.
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  size_t writes = 0;
  for (size_t at = 0; (at = text.str().find("aa 55 02", at)) != std::string::npos; ++at) ++writes;
  EXPECT_EQ(writes, 1u) << text.str();
  EXPECT_TRUE(Has(station.Err(), "station: 1 programmed, 1 already set, 1 failed (SR1)")) << station.Err();
  EXPECT_TRUE(MatchesSchema(station.Out()));
}

// A failure cannot be taken for a success: its line says to put the unit aside, the records
// carry the date, and the summary names the failed serial numbers, the time run and the pace.
TEST_F(Station, AFailureIsUnmistakable) {
  const std::string jig = Jig("jig", {"SF1"}, {"--refuse-writes"});
  Start({jig}, {}, false);
  ASSERT_TRUE(UntilRecords(1)) << station.Err();
  EXPECT_EQ(Interrupt(), 1) << station.Err();
  const std::string line = Records().at(0);
  EXPECT_TRUE(Has(line, "SF1  FAILED — put aside: write not verified")) << line;
  EXPECT_TRUE(Has(line, "channel 12->0")) << line;
  EXPECT_EQ(line.substr(0, 2), "20") << line;  // 2026-12-17 14:52:59
  EXPECT_EQ(line[4], '-') << line;
  EXPECT_TRUE(Has(station.Err(), "station: 0 programmed, 0 already set, 1 failed (SF1) in 0:00:")) << station.Err();
  EXPECT_TRUE(Has(station.Err(), " units an hour")) << station.Err();
}

// Two units of one serial number in two jigs at once: one is programmed, the other fails as a
// duplicate. A unit swapped for another between its write and its read-back is not verified by
// the other: the serial number that answers after the read-back tells.
TEST_F(Station, SerialNumbersAreHeldAndCheckedAgain) {
  const std::string a = Jig("a", {"SD1"});
  const std::string b = Jig("b", {"SD1"});
  const std::string c = Jig("c", {"SW1", "SW2"}, {"--swap-after-write"});
  Start({a, b, c});
  ASSERT_TRUE(UntilRecords(3)) << station.Err();
  EXPECT_EQ(Interrupt(), 1) << station.Err();
  std::map<std::string, Strings> results;
  for (const std::string& r : Records()) {
    results[Field(r, "serial")].push_back(Field(r, "result") + " " + Field(r, "error"));
  }
  Strings sd1 = results["SD1"];
  std::sort(sd1.begin(), sd1.end());
  EXPECT_EQ(sd1, (Strings{"failed duplicate", "programmed null"}));
  EXPECT_EQ(results["SW1"], Strings{"failed swapped"});
  EXPECT_TRUE(Has(station.Out(), "another module (SW2) answered after the read-back")) << station.Out();
  EXPECT_TRUE(MatchesSchema(station.Out()));
}

// A unit that answers its identify only after 400 ms once it is programmed is still there: it is
// not taken for gone and found again.
TEST_F(Station, ASlowUnitIsNotTakenForGone) {
  const std::string jig = Jig("slow", {"SS1"}, {"--slow-after-write", "400"});
  const std::string trace = dir.path() + "trace.txt";
  Start({jig}, {"--trace", trace});
  ASSERT_TRUE(UntilRecords(1)) << station.Err();
  // Eight identify requests (header aa 55, type code 01) after the write outlast the silences
  // that ended the watch, and the look that found the unit again.
  ASSERT_TRUE(Until([&] {
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    const std::string t = text.str();
    size_t asks = 0;
    for (size_t at = t.find("> aa 55 02"); at != std::string::npos &&
                                           (at = t.find("> aa 55 01", at + 1)) != std::string::npos;)
      ++asks;
    return asks >= 8;
  })) << station.Err();
  EXPECT_EQ(Interrupt(), 0) << station.Err();
  EXPECT_EQ(Records().size(), 1u) << station.Out();
}

// At a slow rate an identity reply takes longer on the line than a quick ask's wait for it to
// begin: the ask allows for it, so the unit is found by a quick ask, not only by the long one of
// every kLongLookEvery-th.
TEST_F(Station, AUnitAtASlowRateIsFoundByAQuickAsk) {
  const std::string jig = Jig("slowline", {"SL9"}, {"--rate", "1200", "--line-time"});
  const std::string trace = dir.path() + "trace.txt";
  Start({jig}, {"--baud", "1200", "--trace", trace});
  ASSERT_TRUE(UntilUnits(1)) << station.Err();
  EXPECT_EQ(Interrupt(), 0) << station.Err();
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  const std::string t = text.str();
  const size_t settings = t.find("> aa 55 03");  // the settings request after the unit answered
  ASSERT_NE(settings, std::string::npos) << t;
  size_t asks = 0;
  for (size_t at = t.find("> aa 55 01"); at < settings; at = t.find("> aa 55 01", at + 1)) ++asks;
  EXPECT_LT(asks, 30u) << t;  // the long ask is every 30th
}

// Ports that cannot be used say so, with a record each, and are tried again: one that is not
// there yet is waited for; one that another program holds is tried again until it is free. A
// port given that was never usable ends the run with status 3.
TEST_F(Station, PortsThatCannotBeUsedSpeak) {
  const std::string later = links + "/later";
  const std::string held = Jig("held", {"SH1"});
  const int fd = open(held.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  Start({later, held});
  ASSERT_TRUE(UntilOut("\"event\":\"not-there\"")) << station.Err();
  ASSERT_TRUE(UntilOut("\"event\":\"unusable\",\"error\":\"busy\"")) << station.Out();
  close(fd);  // the other program lets go
  Jig("later", {"SL1"});
  ASSERT_TRUE(UntilUnits(2)) << station.Out() << station.Err();
  EXPECT_EQ(Interrupt(), 0) << station.Err();
  size_t usable = 0;
  for (const std::string& r : Records()) usable += Has(r, "\"event\":\"usable\"") ? 1 : 0;
  EXPECT_EQ(usable, 2u) << station.Out();
  EXPECT_TRUE(MatchesSchema(station.Out()));

  // Never there: status 3, in text as in JSON.
  ChildProcess never;
  ASSERT_TRUE(never.Start(cli, {"station", "--config-dir", dir.path(), "--set", "channel=12",
                                "--journal", ":memory:", "-p", links + "/never"},
                          {{"XDG_RUNTIME_DIR", runtime}, {"LANG", "C"}, {"LC_ALL", ""}}));
  ASSERT_TRUE(Until([&] { return Has(never.Out(), "not there, waiting"); })) << never.Err();
  never.Signal(SIGINT);
  EXPECT_EQ(never.Wait(std::chrono::seconds(60)), 3) << never.Err();
  EXPECT_TRUE(Has(never.Err(), "ports that could never be used: " + links + "/never")) << never.Err();
}

// The journal remembers across runs and stations: a unit that one station programmed is known
// at the next, which programs it again (it came with other settings) and tells when and where
// it was seen; with --refuse-repeats it fails.
TEST_F(Station, TheJournalRemembersAcrossRuns) {
  Start({Jig("first", {"SJ1"})}, {"--station", "line-a"});
  ASSERT_TRUE(UntilRecords(1)) << station.Err();
  EXPECT_EQ(Interrupt(), 0) << station.Err();

  ChildProcess second;
  StartOn(second, {Jig("second", {"SJ1"})}, {"--station", "line-b"});
  ASSERT_TRUE(Until([&] { return !second.Out().empty(); })) << second.Err();
  second.Signal(SIGINT);
  EXPECT_EQ(second.Wait(std::chrono::seconds(60)), 0) << second.Err();
  EXPECT_EQ(Field(second.Out(), "result"), "programmed") << second.Out();
  EXPECT_TRUE(Has(second.Out(), "\"seen_before\":{\"time\":\"")) << second.Out();
  EXPECT_TRUE(Has(second.Out(), "\"station\":\"line-a\",\"port\":\"" + links +
                                    "/first\",\"result\":\"programmed\"}"))
      << second.Out();

  ChildProcess third;
  StartOn(third, {Jig("third", {"SJ1"})}, {"--refuse-repeats"});
  ASSERT_TRUE(Until([&] { return !third.Out().empty(); })) << third.Err();
  third.Signal(SIGINT);
  EXPECT_EQ(third.Wait(std::chrono::seconds(60)), 1) << third.Err();
  EXPECT_TRUE(Has(third.Out(), "\"result\":\"failed\",\"ok\":false,\"error\":\"repeat\"")) << third.Out();
  EXPECT_TRUE(Has(third.Out(), "\"station\":\"line-b\"")) << third.Out();  // its last record
  EXPECT_TRUE(MatchesSchema(station.Out() + second.Out() + third.Out()));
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
  ASSERT_TRUE(UntilUnits(2)) << station.Err();
  Jig("c", {"SC1"});  // plugged in later
  ASSERT_TRUE(UntilUnits(3)) << station.Err();
  EXPECT_EQ(Interrupt(), 0) << station.Err();
  std::map<std::string, std::string> results;
  for (const std::string& r : Units()) results[Field(r, "serial")] = Field(r, "result");
  EXPECT_EQ(results, (std::map<std::string, std::string>{
                         {"SA1", "programmed"}, {"SB1", "programmed"}, {"SC1", "programmed"}}));
  EXPECT_TRUE(MatchesSchema(station.Out()));
}

// A reader of the station's standard output that stops taking the records holds up no port: a
// unit that comes on another port while the first unit's record waits is programmed all the
// same, and once the reader is back every record comes, and the station ends as usual.
TEST_F(Station, AReaderThatStopsTakingTheRecordsHoldsUpNoPort) {
  int records[2];
  ASSERT_EQ(pipe2(records, O_CLOEXEC), 0);
  // The pipe is full before the station starts (blank lines): its first record must wait.
  fcntl(records[1], F_SETPIPE_SZ, 4096);
  ASSERT_EQ(fcntl(records[1], F_SETFL, O_NONBLOCK), 0);
  const std::string blank(4096, '\n');
  while (write(records[1], blank.data(), blank.size()) > 0) {
  }
  ASSERT_EQ(fcntl(records[1], F_SETFL, 0), 0);
  station.StdoutTo(records[1]);
  const std::string trace = dir.path() + "trace.txt";
  const auto writes = [&] {  // the write requests on the lines so far (header aa 55, code 02)
    std::ifstream in(trace);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += Has(line, "> aa 55 02");
    return n;
  };
  Jig("a", {"SA1"});
  Start({"all"}, {"--trace", trace});
  close(records[1]);
  ASSERT_TRUE(Until([&] { return writes() >= 1; })) << station.Err();
  Jig("b", {"SB1"});  // plugged in while the first record waits
  ASSERT_TRUE(Until([&] { return writes() >= 2; })) << station.Err();

  std::string out;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(records[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  });
  EXPECT_EQ(Interrupt(), 0) << station.Err();
  reader.join();
  close(records[0]);
  std::map<std::string, std::string> results;
  for (const std::string& r : Lines(out))  // the units' records: not the blank lines, nor ports'
    if (!r.empty() && !Has(r, "\"event\":")) results[Field(r, "serial")] = Field(r, "result");
  EXPECT_EQ(results,
            (std::map<std::string, std::string>{{"SA1", "programmed"}, {"SB1", "programmed"}}))
      << out;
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

// An interrupt after a unit answered its identify, before its settings came: it still gets its
// record (it is finished).
TEST_F(Station, AnInterruptAfterTheFirstAnswerStillGivesARecord) {
  const std::string jig = Jig("slow", {"SN1"}, {"--delay", "400"});
  const std::string trace = dir.path() + "trace.txt";
  Start({jig}, {"--trace", trace});
  // The identity came (its reply starts with the header, then the type code's answer), and the
  // settings request went out after it.
  ASSERT_TRUE(UntilFile(trace, "> aa 55 03")) << station.Err();
  EXPECT_EQ(Interrupt(), 0) << station.Err();
  const Strings records = Records();
  ASSERT_EQ(records.size(), 1u) << station.Err();
  EXPECT_TRUE(MatchesSchema(station.Out()));
}

}  // namespace
