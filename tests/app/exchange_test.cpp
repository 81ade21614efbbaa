// The exchange: flush, write, wait, one read, and a single retry.
#include "link/Exchange.h"

#include <gtest/gtest.h>

#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedSerial.h"

namespace {

using Bytes = ScriptedSerial::Bytes;
const Bytes kRequest{0xaa, 0x55, 0x01};

struct Exchange : ::testing::Test {
  ScriptedSerial serial;
  ManualClock clock;  // waits on this thread pass at once and are recorded
  exch::Reply reply;
  Exchange() {
    serial.Open(3);
    serial.ClearLog();
  }
  int Run(int waitMs, const Clock::StopFn& stop = {}) {
    modlink::PortIo io(serial, clock, stop);
    io.SetPort(3);
    return io.RunBlocking(exch::Run(io, kRequest, waitMs, reply)) == exch::Outcome::Reply
               ? reply.count
               : 0;
  }
};

TEST_F(Exchange, ReplyOnTheFirstTry) {
  serial.AddRule({kRequest, {1, 2, 3, 4}});
  EXPECT_EQ(Run(exch::kIdentifyWaitMs), 4);
  EXPECT_EQ(Bytes(reply.bytes, reply.bytes + reply.count), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(serial.Log(), (std::vector<std::string>{"flush 3 2", "write 3 aa 55 01", "read 3 4"}));
  EXPECT_EQ(clock.WaitLengths(), (std::vector<int>{1000}));
}

TEST_F(Exchange, OneRetryAfter700) {
  ScriptedSerial::Rule late{kRequest, {9}};
  late.skip = 1;
  serial.AddRule(late);
  EXPECT_EQ(Run(exch::kIdentifyWaitMs), 1);
  EXPECT_EQ(serial.Log(), (std::vector<std::string>{"flush 3 2", "write 3 aa 55 01", "read 3 0",
                                                    "flush 3 2", "write 3 aa 55 01", "read 3 1"}));
  EXPECT_EQ(clock.WaitLengths(), (std::vector<int>{1000, 700}));
}

TEST_F(Exchange, NothingAfterTheRetry) {
  EXPECT_EQ(Run(exch::kSettingsWaitMs), 0);
  EXPECT_EQ(serial.Count("write"), 2);
  EXPECT_EQ(clock.WaitLengths(), (std::vector<int>{700, 700}));
}

// A reply fills at most the 255 bytes of one read; one with more behind it never went quiet: a
// flood, which is no reply.
TEST_F(Exchange, AtMost255BytesAFloodAndFailedReadsCountAsNothing) {
  serial.AddRule({kRequest, Bytes(255, 0x41)});
  EXPECT_EQ(Run(exch::kIdentifyWaitMs), 255);
  serial.ClearRules();
  serial.AddRule({kRequest, Bytes(300, 0x41)});
  EXPECT_EQ(Run(exch::kIdentifyWaitMs), 0);
  EXPECT_EQ(serial.Count("write"), 3);  // the flood, then its retry
  serial.Close(3);  // reads now fail with -1
  EXPECT_EQ(Run(exch::kIdentifyWaitMs), 0);
  EXPECT_EQ(reply.count, 0);
}

TEST_F(Exchange, StoppedExchangeSendsAndReadsNothing) {
  serial.AddRule({kRequest, {1}});
  EXPECT_EQ(Run(exch::kIdentifyWaitMs, [] { return true; }), 0);
  EXPECT_TRUE(serial.Log().empty());
}

}  // namespace
