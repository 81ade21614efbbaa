// Every answer credited to its own request, on a line in virtual time: a write's answer that came
// late is not the read back, a copy of a reply is not the next request's reply, and noise is no
// settings reply.
#include <gtest/gtest.h>

#include <memory>

#include "link/ModuleLink.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/VirtualLine.h"

namespace {

using Bytes = VirtualLine::Bytes;
using modlink::Error;

// 9600 None before and after: the line stays where it is, so a write's late answer is not
// emptied away while the line moves.
const proto::Record kOld{3, 0, 9, 3, 0x06, 0x1f, 200, 7};
const proto::Record kNew{3, 0, 9, 3, 0x06, 0x1f, 12, 7};  // channel 12

ModuleProfile Profile() {
  ModuleProfile p;
  cfg::ParseModuleProfile(ProfileText(0), p);
  return p;
}

Bytes Reply(const proto::Record& r) { return SettingsReply(Bytes(r.begin(), r.end())); }

Bytes WriteRequest(const proto::Record& r) {
  Bytes b{0xaa, 0x55, 0x02};
  b.insert(b.end(), r.begin(), r.end());
  return b;
}

struct Credit : ::testing::Test {
  VirtualLine line;
  std::unique_ptr<modlink::ModuleLink> link;
  void Open() {
    modlink::Options options;
    options.fast = true;
    link = std::make_unique<modlink::ModuleLink>(line, line, Profile(), options);
    ASSERT_EQ(link->Open(3, modlink::Line{}), Error::None);
  }
};

// A module that answers the write lateMs after it with the values sent, and keeps its old ones.
// Its answers to settings requests come promptly, or as late as the write's (in turn). Whatever
// the delay, the read back is the module's: the write is not verified. A module that did take
// the values, or answered the write not at all, is verified.
TEST_F(Credit, ALateWriteAnswerIsNotTheReadBack) {
  struct Case {
    int lateMs;
    bool readsLate;  // settings requests are answered as late as the write
    proto::Record holds;
    bool writeAnswered;
    Error error;
  } cases[] = {
      {1005, false, kOld, true, Error::NotVerified}, {1200, false, kOld, true, Error::NotVerified},
      {1690, false, kOld, true, Error::NotVerified}, {2500, false, kOld, true, Error::NotVerified},
      {1005, true, kOld, true, Error::NotVerified},  {1200, true, kOld, true, Error::NotVerified},
      {1690, true, kOld, true, Error::NotVerified},  {1200, false, kNew, true, Error::None},
      {1200, true, kNew, true, Error::None},         {0, false, kNew, false, Error::None},
      {0, false, kOld, false, Error::NotVerified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lateMs) + (c.readsLate ? " reads late" : "") +
                 (c.holds == kNew ? " takes it" : " keeps its settings") +
                 (c.writeAnswered ? "" : " silent to the write"));
    line = VirtualLine();
    Open();
    line.Answer(SettingsRequest(), {{c.readsLate ? c.lateMs : 50, Reply(c.holds)}});
    if (c.writeAnswered) line.Answer(WriteRequest(kNew), {{c.lateMs, Reply(kNew)}});
    const modlink::WriteResult r = link->WriteVerified(kNew);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.readBack);
    EXPECT_EQ(r.held, c.holds);
  }
}

// The answer owed stays owed after the write's own read back: a second write of the same values,
// answered at once, does not take the first one's late answer for its read back.
TEST_F(Credit, ALateWriteAnswerIsNotALaterWritesReadBack) {
  Open();
  line.Answer(SettingsRequest(), {{50, Reply(kOld)}});
  // After this write's read backs, in the shape of the write's echo and the record.
  Bytes echoed = WriteRequest(kNew);
  echoed.resize(3);
  echoed.push_back(0x03);
  echoed.insert(echoed.end(), kNew.begin(), kNew.end());
  line.Answer(WriteRequest(kNew), {{1160, echoed}});
  modlink::WriteResult r = link->WriteVerified(kNew);
  EXPECT_EQ(r.error, Error::NotVerified);
  EXPECT_EQ(r.held, kOld);
  line.Answer(WriteRequest(kNew), {{50, Reply(kNew)}});
  r = link->WriteVerified(kNew);
  EXPECT_EQ(r.error, Error::NotVerified);
  EXPECT_EQ(r.reported, kNew);
  EXPECT_EQ(r.held, kOld);
}

// A module that sends every reply twice, gapMs apart: the copy still on its way when the next
// request goes out is not that request's reply. A module that takes a write is verified, and
// what each request is answered with is what the module answered it.
TEST_F(Credit, ACopyOfAReplyIsNotTheNextReply) {
  for (int gapMs : {10, 30, 45}) {
    SCOPED_TRACE("copy " + std::to_string(gapMs) + " ms later");
    line = VirtualLine();
    Open();
    auto twice = [&](const Bytes& reply) {
      return std::vector<VirtualLine::Chunk>{{50, reply}, {50 + gapMs, reply}};
    };
    line.Answer(IdentifyRequest(), twice(IdentityReply("M", "V", "S")));
    line.Answer(SettingsRequest(), twice(Reply(kOld)));
    line.Answer(WriteRequest(kNew), twice(Reply(kNew)));
    proto::Identity id;
    proto::Record got{};
    ASSERT_EQ(link->Probe(id, got), Error::None);
    EXPECT_EQ(got, kOld);
    line.Answer(SettingsRequest(), twice(Reply(kNew)));  // the module holds what it is sent
    const modlink::WriteResult r = link->WriteVerified(kNew);
    EXPECT_EQ(r.error, Error::None);
    EXPECT_EQ(r.reported, kNew);
    EXPECT_EQ(r.held, kNew);
    // Read twice more: each gets its own answer, and the module's settings changing between
    // them shows it.
    line.Answer(SettingsRequest(), twice(Reply(kOld)));
    ASSERT_EQ(link->ReadSettings(got), Error::None);
    EXPECT_EQ(got, kOld);
  }
}

// The same bytes as the last reply, sooner than the module answered then, from a module that
// sends nothing twice: it is this request's reply, once nothing follows it.
TEST_F(Credit, AnEqualReplyThatComesSoonerIsStillTheReply) {
  Open();
  line.Answer(SettingsRequest(), {{60, Reply(kOld)}});
  proto::Record got{};
  ASSERT_EQ(link->ReadSettings(got), Error::None);
  line.Answer(SettingsRequest(), {{40, Reply(kOld)}});
  const int64_t start = line.NowMs();
  got = {};
  EXPECT_EQ(link->ReadSettings(got), Error::None);
  EXPECT_EQ(got, kOld);
  // The time the module took before, and half of it again (more than the quiet's 25 ms).
  EXPECT_EQ(line.NowMs() - start, 60 + 30);
}

// Noise is no settings reply: bytes that carry the tag and eight bytes whose codes stand outside
// the tables, and a flood that never goes quiet, even when it carries a record.
TEST_F(Credit, NoiseIsNoSettingsReply) {
  Bytes noiseThenRecord = Reply(kOld);  // a record, but not alone: whole only once quiet
  noiseThenRecord.insert(noiseThenRecord.begin(), 0x41);
  struct Case {
    const char* name;
    Bytes burst;   // sent again and again
    int everyMs;
    Error error;
  } cases[] = {
      {"a serial rate code past the table", {0x41, 0x03, 6, 0, 9, 3, 6, 0x1f, 200, 7, 0x41}, 50,
       Error::ShortReply},
      {"a parity code past the table", {0x03, 3, 3, 9, 3, 6, 0x1f, 200, 7}, 50, Error::ShortReply},
      {"a radio rate code past the table", {0x03, 3, 0, 9, 9, 6, 0x1f, 200, 7}, 50,
       Error::ShortReply},
      {"a power code past the table", {0x03, 3, 0, 9, 3, 6, 0x1f, 200, 8}, 50, Error::ShortReply},
      {"random bytes", {0x03, 0xd1, 0x7e, 0x03, 0x99, 0x10, 0xfe, 0x03, 0x55, 0x2a, 0x03, 0xc3,
                        0x81, 0x03, 0x40, 0xb7}, 50, Error::ShortReply},
      {"a flood that carries a record", noiseThenRecord, 1, Error::ShortReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line = VirtualLine();
    Open();
    for (int64_t at = c.everyMs; at < 4000; at += c.everyMs) line.Arrive(at, c.burst);
    proto::Record got{};
    EXPECT_EQ(link->ReadSettings(got), c.error);
    proto::Identity id;
    EXPECT_NE(link->Probe(id, got), Error::None);
  }
}

// Values outside the tables never go out in a write, whoever asks.
TEST_F(Credit, AWriteOfCodesOutsideTheTablesIsNotSent) {
  Open();
  for (proto::Record bad : {proto::Record{6, 0, 9, 3, 6, 0x1f, 200, 7},
                            proto::Record{3, 3, 9, 3, 6, 0x1f, 200, 7},
                            proto::Record{3, 0, 9, 6, 6, 0x1f, 200, 7},
                            proto::Record{3, 0, 9, 3, 6, 0x1f, 200, 8}}) {
    EXPECT_EQ(link->WriteVerified(bad).error, Error::BadRequest);
  }
  EXPECT_TRUE(line.writes.empty());
}

}  // namespace
