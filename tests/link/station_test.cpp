// The station engine driven in-process, as a window drives it: Stop() from another thread lets a
// port that waits stop at once and finishes the module in hand, on a port's own thread and on the
// one event loop; each record comes with the totals so far, and the journal keeps the row that is
// told. The scripted serial library on the driven clock shows what waits; the simulated module on
// a pseudo-terminal shows both ways of running the ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "link/Journal.h"
#include "link/SerialParams.h"
#include "link/Station.h"
#include "link/StationRecord.h"
#include "link/SystemPorts.h"
#include "tests/support/CliDoubles.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedSerial.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = ScriptedSerial::Bytes;
using Strings = std::vector<std::string>;
using station::PortState;
using station::Record;
using station::Totals;

const proto::Record kBefore{3, 0, 0, 3, 0x01, 0xF4, 0, 7};  // 9600, channel 0
const proto::Record kAsked{4, 0, 0, 3, 0x01, 0xF4, 9, 7};   // 19200, channel 9

Bytes Cat(Bytes a, const proto::Record& r) {
  a.insert(a.end(), r.begin(), r.end());
  return a;
}
Bytes AsBytes(const proto::Record& r) { return Bytes(r.begin(), r.end()); }

// What the station tells, kept for the test; onRecord runs on the station's thread.
class Told : public station::Listener {
 public:
  std::function<void(const Record&)> onRecord;

  bool OnRecord(const Record& record, const Totals& totals) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(record);
      totals_.push_back(totals);
    }
    if (onRecord) onRecord(record);
    return true;
  }
  void OnPortEvent(const station::PortEvent&) override {}
  void OnPorts(const std::vector<PortState>& ports) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ports_ = ports;
  }

  std::vector<Record> records() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }
  std::vector<Totals> totals() {
    std::lock_guard<std::mutex> lock(mutex_);
    return totals_;
  }
  std::vector<PortState> ports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ports_;
  }
  bool PortIs(PortState::State state) {
    const std::vector<PortState> now = ports();
    return now.size() == 1 && now[0].state == state;
  }
  // The port's state and problem, for a failure's message.
  std::string Shown() {
    const std::vector<PortState> now = ports();
    std::string text;
    for (const PortState& p : now)
      text += p.name + " " + std::to_string(static_cast<int>(p.state)) + " " + p.problem + "; ";
    return text;
  }

 private:
  std::mutex mutex_;
  std::vector<Record> records_;
  std::vector<Totals> totals_;
  std::vector<PortState> ports_;
};

// Run() on a thread of its own, as a window's worker runs it.
class Runner {
 public:
  explicit Runner(station::Station& s)
      : station_(s), done_(std::async(std::launch::async, [&s] { return s.Run(); })) {}
  // A test that failed midway stops the run before it goes.
  ~Runner() {
    if (done_.valid()) station_.Stop();
  }
  // Waits for Run() to return; false after the deadline (a hang is what it catches).
  bool Ended() {
    return done_.wait_for(std::chrono::milliseconds(linktest::kEventDeadlineMs)) ==
           std::future_status::ready;
  }
  Totals totals() { return done_.get(); }

 private:
  station::Station& station_;
  std::future<Totals> done_;
};

ModuleProfile Profile() {
  ModuleProfile profile;
  cfg::ParseModuleProfile(ProfileText(0), profile);
  return profile;
}

// One port, COM3, on the scripted serial library and the driven clock: a port's waits hold its
// thread until the test lets them pass.
class StationOnScript : public ::testing::Test {
 protected:
  TempDir dir;
  Ports ports;
  ScriptedSerial serial;
  ManualClock clock;
  Told told;
  station::Options options;
  station::System system;

  void SetUp() override {
    serial.UseClock(&clock);
    const std::string device = dir.path() + "ttyTEST";
    std::ofstream(device, std::ios::binary) << "";
    ports.Add(3, device);
    options.job.profile = Profile();
    ASSERT_TRUE(options.job.changes.Set(options.job.profile, settings::Id::SerialRate, "19200"));
    ASSERT_TRUE(options.job.changes.Set(options.job.profile, settings::Id::Channel, "9"));
    options.ports = {"COM3"};
    options.station = "bench-7";
    system.ports = &ports;
    system.makeSerial = [this](const PortEnumerator&) { return std::make_unique<Borrowed>(serial); };
    system.clock = &clock;
  }

  // A module of that serial number that holds settings at 9600 and takes the write: at 19200
  // (where the write moves it) it then reports readBack, and answers as afterSerial.
  void PutModule(const std::string& serialNo, const proto::Record& holds,
                 const proto::Record& readBack = kAsked, std::string afterSerial = {}) {
    if (afterSerial.empty()) afterSerial = serialNo;
    serial.ClearRules();
    serial.AddRule({IdentifyRequest(), IdentityReply("M-1", "V2", serialNo), linecode::kBaud9600});
    serial.AddRule({IdentifyRequest(), IdentityReply("M-1", "V2", afterSerial), linecode::kBaud19200});
    serial.AddRule({SettingsRequest(), SettingsReply(AsBytes(holds)), linecode::kBaud9600});
    serial.AddRule({Cat({0xaa, 0x55, 0x02}, kAsked), SettingsReply(AsBytes(kAsked))});
    serial.AddRule({SettingsRequest(), SettingsReply(AsBytes(readBack)), linecode::kBaud19200});
  }
};

// Stop() before Run(): nothing is opened, and Run() returns at once with nothing done.
TEST_F(StationOnScript, AStopBeforeTheRunOpensNothing) {
  PutModule("SN3", kBefore);
  station::Station s(options, system, told);
  s.Stop();
  const Totals totals = s.Run();
  EXPECT_EQ(totals.units(), 0);
  EXPECT_EQ(serial.Count("open"), 0);
  EXPECT_TRUE(told.records().empty());
}

// A port that waits for a module stops at once: its wait ends without the clock letting it
// pass, and the port is closed and shown stopped.
TEST_F(StationOnScript, APortThatWaitsStopsAtOnce) {
  station::Station s(options, system, told);
  Runner run(s);
  ASSERT_GE(clock.AwaitWait(), 0) << "the port never waited";  // an ask that nobody answers
  s.Stop();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.totals().units(), 0);
  EXPECT_TRUE(told.PortIs(PortState::State::Stopped));
  EXPECT_EQ(serial.Log().back(), "close 1");
  EXPECT_FALSE(serial.IsOpen());
}

// A Stop() while the write request goes out: the module is finished, verified and recorded, then
// the run ends.
TEST_F(StationOnScript, AModuleInHandIsFinishedAndRecorded) {
  PutModule("SN3", kBefore);
  serial.PauseAt("write", 3);  // identify, settings, then the write
  station::Station s(options, system, told);
  Runner run(s);
  ASSERT_TRUE(serial.AwaitPaused());
  s.Stop();
  clock.RunFree();
  serial.Resume();
  ASSERT_TRUE(run.Ended());
  const std::vector<Record> records = told.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].result, Record::Result::Programmed);
  EXPECT_EQ(records[0].port.after, kAsked);
  EXPECT_EQ(run.totals().programmed, 1);
  EXPECT_TRUE(told.PortIs(PortState::State::Stopped));
  EXPECT_FALSE(serial.IsOpen());
}

// Each record comes with the run's totals so far and the time run, and the journal keeps the row
// of the record that was told: one module programmed, then the next one (swapped in while the
// first was watched) already holding the settings.
TEST_F(StationOnScript, EachRecordComesWithTheTotalsSoFarAndIsInTheJournal) {
  std::string error;
  std::unique_ptr<journal::Journal> book = journal::OpenJournal(":memory:", error);
  ASSERT_TRUE(book) << error;
  options.journal = book.get();
  PutModule("SN3", kBefore);
  station::Station s(options, system, told);
  told.onRecord = [&](const Record& r) {
    if (r.port.identity->serialNo == "SN3") {
      PutModule("SN4", kAsked);
    } else {
      s.Stop();
    }
  };
  clock.RunFree();
  Runner run(s);
  ASSERT_TRUE(run.Ended());
  const std::vector<Record> records = told.records();
  const std::vector<Totals> totals = told.totals();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].result, Record::Result::Programmed);
  EXPECT_EQ(records[1].result, Record::Result::AlreadySet);
  EXPECT_EQ(totals[0].programmed, 1);
  EXPECT_EQ(totals[0].units(), 1);
  EXPECT_EQ(totals[1].programmed, 1);
  EXPECT_EQ(totals[1].alreadySet, 1);
  EXPECT_GT(totals[0].ranMs, 0);
  EXPECT_GT(totals[1].ranMs, totals[0].ranMs);
  EXPECT_EQ(run.totals().units(), 2);

  std::vector<journal::Entry> rows;
  ASSERT_TRUE(book->List(journal::Filter{}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 2u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].record, station::RecordJson(options.job.profile, records[i]));
    EXPECT_EQ(rows[i].station, "bench-7");
    EXPECT_EQ(rows[i].serial, i == 0 ? "SN3" : "SN4");
    EXPECT_EQ(rows[i].result, i == 0 ? "programmed" : "already-set");
  }
}

// The settings decide, the serial number informs: a module that holds the settings is already
// set and nothing is written; one seen before (here, in the journal of another station) is
// programmed and told so, unless repeats are refused; a blank serial number is never seen before;
// a read-back that differs, or another module answering after it, fails.
TEST_F(StationOnScript, TheSettingsDecideAndTheSerialNumberInforms) {
  proto::Record differs = kAsked;
  differs[proto::kChannelPos] = 8;
  const struct {
    const char* name;
    std::string serialNo;
    proto::Record holds, readBack;
    std::string afterSerial;
    bool refuseRepeats;
    Record::Result result;
    const char* error;
    bool seen, written;
  } cases[] = {
      {"new", "SN5", kBefore, kAsked, "", false, Record::Result::Programmed, "", false, true},
      {"holds the settings", "SN5", kAsked, kAsked, "", false, Record::Result::AlreadySet, "", false, false},
      {"seen before", "SN3", kBefore, kAsked, "", false, Record::Result::Programmed, "", true, true},
      {"seen, repeats refused", "SN3", kBefore, kAsked, "", true, Record::Result::Failed, "repeat", true, false},
      {"blank, repeats refused", "000000", kBefore, kAsked, "", true, Record::Result::Programmed, "", false, true},
      {"read back differs", "SN5", kBefore, differs, "", false, Record::Result::Failed, "not-verified", false, true},
      {"swapped before the read-back", "SN5", kBefore, kAsked, "SN9", false, Record::Result::Failed, "swapped", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::unique_ptr<journal::Journal> book = journal::OpenJournal(":memory:", error);
    ASSERT_TRUE(book) << error;
    for (const char* earlier : {"SN3", "000000"}) {
      journal::Entry e;
      e.station = "line-2";
      e.serial = earlier;
      e.result = "programmed";
      e.ok = true;
      ASSERT_TRUE(book->Add(e, error)) << error;
    }
    options.journal = book.get();
    options.refuseRepeats = c.refuseRepeats;
    PutModule(c.serialNo, c.holds, c.readBack, c.afterSerial);
    serial.ClearLog();
    Told seen;
    station::Station s(options, system, seen);
    seen.onRecord = [&s](const Record&) { s.Stop(); };
    clock.RunFree();
    Runner run(s);
    ASSERT_TRUE(run.Ended());
    const std::vector<Record> records = seen.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, c.result);
    EXPECT_EQ(station::ErrorCode(records[0]), c.error);
    EXPECT_EQ(records[0].seen.has_value(), c.seen);
    if (c.seen) {
      EXPECT_EQ(records[0].seen->station, "line-2");
    }
    if (!c.afterSerial.empty()) {
      EXPECT_EQ(records[0].otherSerial, c.afterSerial);
    }
    const Strings writes = serial.LogWithout({"read", "flush", "line", "open", "close"});
    const bool written = std::find(writes.begin(), writes.end(),
                                   "write 1 aa 55 02 04 00 00 03 01 f4 09 07") != writes.end();
    EXPECT_EQ(written, c.written);
  }
}

// The pace is told once it means something: after a minute, and a unit done.
TEST(StationTotals, UnitsAnHour) {
  const struct {
    int programmed, failed, alreadySet;
    int64_t ranMs;
    double perHour;
  } cases[] = {
      {0, 0, 0, 2 * 3600 * 1000, 0},   // nothing done
      {3, 0, 0, 30 * 1000, 360},       // a short run at its pace
      {1, 0, 0, 0, 0},                 // no time yet
      {2, 1, 0, 60 * 1000, 180},       // a failure is a unit too
      {6, 2, 2, 2 * 3600 * 1000, 5},
  };
  for (const auto& c : cases) {
    Totals t;
    t.programmed = c.programmed;
    t.failed = c.failed;
    t.alreadySet = c.alreadySet;
    t.ranMs = c.ranMs;
    EXPECT_DOUBLE_EQ(t.unitsPerHour(), c.perHour) << c.programmed << "/" << c.ranMs;
  }
}

// The same on real pseudo-terminals, in real time, on both ways of running the ports: the one
// event loop (Linux's) and a thread for each port (Windows').
class StationOnPty : public ::testing::TestWithParam<bool> {
 protected:
  TempDir dir;
  Ports ports;
  SystemClock clock;
  Told told;
  station::Options options;
  station::System system;

  void SetUp() override {
    if (!linktest::Pty().ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
    options.job.profile = Profile();
    ASSERT_TRUE(options.job.changes.Set(options.job.profile, settings::Id::Channel, "12"));
    options.ports = {"COM3"};
    system.ports = &ports;
    system.makeSerial = SystemSerialLibrary;
    system.clock = &clock;
    system.oneLoop = GetParam();
  }
};

TEST_P(StationOnPty, APortThatWaitsStops) {
  linktest::Pty nobody;  // a port on which no module answers
  ports.Add(3, nobody.path());
  std::atomic<int> asks{0};
  options.traceFor = [&asks](const std::string&) {
    return [&asks](const modlink::TraceEvent& e) {
      if (e.kind == modlink::TraceEvent::Kind::Sent) ++asks;
    };
  };
  station::Station s(options, system, told);
  Runner run(s);
  // The port asks, and asks again: it waits for a module.
  ASSERT_TRUE(linktest::WaitFor([&] { return asks >= 2; })) << told.Shown();
  EXPECT_TRUE(told.PortIs(PortState::State::Waiting)) << told.Shown();
  s.Stop();
  ASSERT_TRUE(run.Ended());
  EXPECT_TRUE(told.records().empty());
  EXPECT_TRUE(told.PortIs(PortState::State::Stopped));
}

TEST_P(StationOnPty, AModuleInHandIsFinishedAndRecorded) {
  const std::string profile = dir.path() + "T1.ini";
  std::ofstream(profile, std::ios::binary) << ProfileText(0);
  const std::string links = dir.path() + "links";
  ASSERT_TRUE(std::filesystem::create_directory(links));
  SimProcess module;
  // Each answer comes 400 ms late: the Stop() lands while the write is on its way.
  ASSERT_TRUE(module.Start(SIMMODULE_PROGRAM, profile, links, "jig", {"--delay", "400", "--serial", "SN1"}));
  ports.Add(3, links + "/jig");
  std::atomic<bool> writing{false};
  options.traceFor = [&writing](const std::string&) {
    return [&writing](const modlink::TraceEvent& e) {
      if (e.kind == modlink::TraceEvent::Kind::Sent && e.count > 2 && e.bytes[2] == 0x02)
        writing = true;
    };
  };
  station::Station s(options, system, told);
  Runner run(s);
  ASSERT_TRUE(linktest::WaitFor([&] { return writing.load(); }));
  s.Stop();
  ASSERT_TRUE(run.Ended());
  const std::vector<Record> records = told.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].result, Record::Result::Programmed);
  EXPECT_EQ(records[0].port.identity->serialNo, "SN1");
  EXPECT_EQ(run.totals().programmed, 1);
  EXPECT_TRUE(told.PortIs(PortState::State::Stopped));
}

INSTANTIATE_TEST_SUITE_P(Paths, StationOnPty, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("OneLoop") : std::string("ThreadPerPort");
                         });

}  // namespace
