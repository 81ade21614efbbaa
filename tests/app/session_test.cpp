// The module session without a window: what its worker does on the scripted serial double and
// the driven clock, and what it reports to its listener, in order.
#include "link/ModuleSession.h"
#include "link/OpenError.h"

#include <gtest/gtest.h>

#include <mutex>

#include "tests/support/LinkHarness.h"

namespace {

using Strings = std::vector<std::string>;
using Bytes = ScriptedSerial::Bytes;
using modlink::Error;

// Eight settings bytes for the module to report. The recorder prints the byte at kChannelPos, and
// kFound's 9 shows up in every "found TM channel 9" below.
const Bytes kFound{3, 0, 5, 3, 0x05, 0xdc, 9, 7};

// Every report as a line of text.
class Recorder : public modlink::SessionListener {
 public:
  // Reports arrive from the session's worker while the test reads them, so both sides take the
  // mutex and the test gets a copy, not the live list.
  Strings events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  void OnSearching() override { Add("searching"); }
  void OnSearchStep(const modlink::SearchStep& s) override {
    Add("step " + std::to_string(s.index) + " " + modlink::LineText(s.line));
  }
  void OnSearchOver() override { Add("search over"); }
  void OnFound(const proto::Identity& id, const proto::Record& r) override {
    Add("found " + id.model + " channel " + std::to_string(r[proto::kChannelPos]));
  }
  void OnIdentity(Error e, const proto::Identity& id) override {
    Add("identity " + std::string(modlink::ErrorName(e)) + " " + id.model);
  }
  void OnSettings(Error e, const proto::Record&) override {
    Add("settings " + std::string(modlink::ErrorName(e)));
  }
  void OnWriteSent() override { Add("write sent"); }
  void OnWritten(const modlink::WriteResult& r, const modlink::Line& line) override {
    Add("written " + std::string(modlink::ErrorName(r.error)) + " " + modlink::LineText(line));
  }
  void OnCommandDone() override { Add("done"); }
  // Every reason other than Closed and Lost prints as "line refused".
  void OnGivenUp(modlink::GiveUp why) override {
    Add(why == modlink::GiveUp::Closed ? "closed"
        : why == modlink::GiveUp::Lost ? "lost"
                                       : "line refused");
  }
  void OnPortsChanged() override { Add("ports changed"); }

 private:
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
  }
  std::mutex mutex_;
  Strings events_;
};

// The search argument picks how the session behaves on open, as the tests use it: 0 probes at the
// given line, 1 searches every combination, and 2 only watches the port.
ModuleProfile Profile(int search) {
  ModuleProfile p;
  cfg::ParseModuleProfile(ProfileText(search), p);
  return p;
}

struct Session : ::testing::Test {
  ScriptedSerial serial;
  ManualClock clock;
  Recorder events;
  // Members are built in declaration order, so the session is made after the serial double, clock
  // and recorder it is handed, and is destroyed before them.
  modlink::ModuleSession session{serial, clock, events};
  // Hands the double the driven clock, so that its timing follows Step and Release rather than
  // real time.
  Session() { serial.UseClock(&clock); }

  // A module that answers at the given line (any: -1), whose settings name it.
  void Answer(int baudCode = -1, int mode = -1, const Bytes& settings = kFound) {
    // A rule's line code and mode of -1 match any line, so this module answers whatever rate and
    // parity the session uses.
    serial.AddRule({IdentifyRequest(), IdentityReply("TM", "1", "S"), baudCode, mode});
    serial.AddRule({SettingsRequest(), SettingsReply(settings), baudCode, mode});
  }
  // Waits in real time, not on the driven clock. False after a minute means the worker hung.
  bool Ended() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (session.running()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
};

TEST_F(Session, ProbesThenRunsTheUsersExchangesBetweenItsPasses) {
  Answer();
  ASSERT_EQ(session.Open(3, {19200, 8, 2, 1}, Profile(0)), Error::None);
  EXPECT_TRUE(session.isOpen());
  // Step returns the wait the worker asked for: 1000 ms for the identity answer, 700 for the
  // settings, then the pause between passes.
  EXPECT_EQ(clock.Step(), 1000);
  EXPECT_EQ(clock.Step(), 700);
  EXPECT_EQ(clock.AwaitWait(), modlink::kPassWaitMs);
  EXPECT_EQ(events.events(), Strings{"found TM channel 9"});

  // A write that moves the module to 9600 None: the line follows it.
  const proto::Record values{3, 0, 5, 3, 0x05, 0xdc, 10, 7};
  Bytes request{0xaa, 0x55, 0x02};
  request.insert(request.end(), values.begin(), values.end());
  // Only the write and the read-back should match now, so the probe's rules are dropped.
  serial.ClearRules();
  serial.AddRule({request, SettingsReply(Bytes(values.begin(), values.end()))});
  serial.AddRule({SettingsRequest(), SettingsReply(Bytes(values.begin(), values.end()))});
  ASSERT_TRUE(session.Write(values));
  EXPECT_EQ(clock.Step(), 1000);  // the answer
  EXPECT_EQ(clock.Step(), 1000);  // before the line follows
  EXPECT_EQ(clock.Step(), 700);   // the settings read back
  EXPECT_EQ(clock.AwaitWait(), modlink::kPassWaitMs);
  // Dropping flushes and reads leaves the order to check: the write, then the line moved to the
  // written rate, then the settings request at that rate.
  const Strings log = serial.LogWithout({"flush", "read"});
  EXPECT_EQ(Strings(log.end() - 3, log.end()),
            (Strings{"write 3 " + HexBytes(request.data(), 11), "line 3 12 3",
                     "write 3 aa 55 03"}));

  session.Close();
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(session.isOpen());
  // The port closed with the worker, so a read is refused rather than queued.
  EXPECT_FALSE(session.ReadSettings());  // no worker holds the port
  EXPECT_EQ(events.events(), (Strings{"found TM channel 9", "write sent", "written ok 9600 8N1",
                                      "done", "closed"}));
  EXPECT_EQ(serial.Log().front(), "open 3");
  EXPECT_EQ(serial.Log()[1], "line 3 13 " + std::to_string(0x08 | 3));
  EXPECT_EQ(serial.Log().back(), "close 3");
}

TEST_F(Session, SearchesEveryCombinationInOrderUntilTheModuleAnswers) {
  Bytes at4800Even = kFound;
  at4800Even[proto::kRatePos] = 2;
  at4800Even[proto::kParityPos] = 1;
  Answer(linecode::kBaud4800, linecode::kParityEven | linecode::kData8, at4800Even);
  ASSERT_EQ(session.Open(3, {}, Profile(1)), Error::None);
  // 500 ms before each rate; each silent combination's two tries of the identify request.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(clock.Step(), 500);
    for (int parity = 0; parity < 3; ++parity) {
      ASSERT_EQ(clock.Step(), 1000);
      ASSERT_EQ(clock.Step(), 700);
    }
  }
  ASSERT_EQ(clock.Step(), 500);
  ASSERT_EQ(clock.Step(), 1000);
  ASSERT_EQ(clock.Step(), 700);
  ASSERT_EQ(clock.Step(), 1000);  // 4800 Even answers
  ASSERT_EQ(clock.Step(), 700);
  EXPECT_EQ(clock.AwaitWait(), modlink::kPassWaitMs);
  const Strings e = events.events();
  ASSERT_EQ(e.size(), 1u + 8 + 2);
  EXPECT_EQ(e.front(), "searching");
  EXPECT_EQ(e[1], "step 1 1200 8N1");
  EXPECT_EQ(e[3], "step 3 1200 8O1");
  EXPECT_EQ(e[8], "step 8 4800 8E1");
  EXPECT_EQ(Strings(e.end() - 2, e.end()), (Strings{"search over", "found TM channel 9"}));
  // Join waits for the worker to end. It then reports the close as its last event.
  session.Join();
  EXPECT_EQ(events.events().back(), "closed");
}

TEST_F(Session, ALostPortIsGivenUpAndThePortListReportedStaleAWhileLater) {
  ASSERT_EQ(session.Open(3, {}, Profile(2)), Error::None);  // only watches
  EXPECT_EQ(clock.AwaitWait(), modlink::kPassWaitMs);  // after the first presence test
  // Release lets the worker past its wait, so it finds the port gone.
  serial.Unplug();
  clock.Release();
  // After giving up, the worker waits kRefreshDelayMs before saying the port list is stale.
  EXPECT_EQ(clock.AwaitWait(), modlink::kRefreshDelayMs);
  EXPECT_EQ(events.events(), Strings{"lost"});
  EXPECT_FALSE(session.isOpen());
  clock.Release();
  ASSERT_TRUE(Ended());
  EXPECT_EQ(events.events(), (Strings{"lost", "ports changed"}));
  EXPECT_EQ(serial.LogWithout({"flush"}), (Strings{"open 3", "close 3"}));
}

TEST_F(Session, AFailedOpenStartsNoWorker) {
  // A failing open must leave no worker, report no event and keep the reason for Describe.
  serial.SetOpenResult(-1);
  EXPECT_EQ(session.Open(3, {}, Profile(0)), Error::OpenFailed);
  EXPECT_EQ(serialerr::Describe(session.openFailure()), "无法打开设备：port 3（refused）");
  EXPECT_FALSE(session.running());
  EXPECT_FALSE(session.isOpen());
  EXPECT_TRUE(events.events().empty());
}

}  // namespace
