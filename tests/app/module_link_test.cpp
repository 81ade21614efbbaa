// The module library against a scripted serial double and a driven clock: what counts as a
// reply, a write checked against the module's answer, the search, a lost port.
#include "link/ModuleLink.h"
#include "link/OpenError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tests/support/LinkHarness.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedSerial.h"

namespace {

using Bytes = ScriptedSerial::Bytes;
using Strings = std::vector<std::string>;
using modlink::Error;

// A write request as the scripted rules expect it: the two head bytes from Profile followed by its
// writeCode 2, with WriteRequest appending the eight record bytes.
const Bytes kWrite{0xaa, 0x55, 0x02};
// The record every write sends and the one a correct module answers with. Record() puts it behind
// the 0x03 tag to make a settings reply.
const proto::Record kValues{4, 2, 9, 3, 0x06, 0x1f, 200, 7};  // 19200 Odd, address 9, ...

// The head bytes and codes here must agree with kWrite, with Record's 0x03 tag and with the "aa 55
// 03" frame the trace test expects.
ModuleProfile Profile() {
  ModuleProfile p;
  p.head[0] = 0xaa;
  p.head[1] = 0x55;
  p.headCount = 2;
  p.typeCode = 1;
  p.writeCode = 2;
  p.readCode = 3;
  p.freqStart = 433;
  p.powerStart = -1;
  p.powerStep = 3;
  p.powerEnd = 20;
  return p;
}

// Takes a by value, so the caller's bytes are never changed; b is appended to the copy, which is
// returned.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes WriteRequest(const proto::Record& r) { return Cat(kWrite, Bytes(r.begin(), r.end())); }
// A settings reply as the module sends it: readCode 3 as its tag, then all eight record bytes. The
// seven-byte case shows that anything shorter is refused.
Bytes Record(const proto::Record& r) { return Cat({0x03}, Bytes(r.begin(), r.end())); }

struct ModuleLinkTest : ::testing::Test {
  ScriptedSerial serial;
  ManualClock clock;  // waits on this thread pass at once and are recorded
  modlink::Options options;
  std::unique_ptr<modlink::ModuleLink> link;

  // The log is cleared after a successful open so that each test sees only its own requests. The
  // ASSERT returns from this helper only, not from the test.
  void Open(const modlink::Line& line = {}) {
    link = std::make_unique<modlink::ModuleLink>(serial, clock, Profile(), options);
    ASSERT_EQ(link->Open(3, line), Error::None);
    serial.ClearLog();
  }
};

TEST_F(ModuleLinkTest, OpenSetsTheLineAndClosesAgainOnFailure) {
  link = std::make_unique<modlink::ModuleLink>(serial, clock, Profile());
  // Data bits 7, parity 1 and stop bits 2 come back as "7E2". The logged line carries the port,
  // baud code 13 for 19200 (which the write test also uses) and the flag bits.
  EXPECT_EQ(link->Open(3, {19200, 7, 1, 2}), Error::None);
  EXPECT_EQ(serial.Log(), (Strings{"open 3", "line 3 13 " + std::to_string(0x18 | 2 | 4)}));
  EXPECT_EQ(modlink::LineText(link->line()), "19200 7E2");
  link->Close();

  // When setting the line fails, Open must close the port again: both the double and the link
  // report it closed afterwards.
  serial.SetLineResult(-1);
  EXPECT_EQ(link->Open(3, {}), Error::LineNotSet);
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_FALSE(link->isOpen());
  serial.SetLineResult(0);
  EXPECT_EQ(link->Open(3, {115200, 8, 0, 1}), Error::LineNotSet);  // no such rate
  serial.SetOpenResult(-1);
  EXPECT_EQ(link->Open(3, {}), Error::OpenFailed);
  // After an open failure the link keeps the double's failure, so it can be described later with
  // the port and the reason.
  EXPECT_EQ(serialerr::Describe(link->openFailure()), "无法打开设备：port 3（refused）");
  // Once Open has failed, every request returns NotOpen instead of touching the port.
  EXPECT_EQ(link->Identify(*std::make_unique<proto::Identity>()), Error::NotOpen);
}

TEST_F(ModuleLinkTest, IdentityTakesAnyReply) {
  Open();
  serial.AddRule({IdentifyRequest(), IdentityReply("M1", "V2", "S3")});
  proto::Identity id;
  EXPECT_EQ(link->Identify(id), Error::None);
  EXPECT_EQ(id.model + "/" + id.version + "/" + id.serialNo, "M1/V2/S3");

  serial.ClearRules();
  serial.AddRule({IdentifyRequest(), {0x42}});  // short, but an identity reply all the same
  EXPECT_EQ(link->Identify(id), Error::None);
  EXPECT_EQ(id.model, "");

  serial.ClearRules();
  // With no rule the double stays silent. The four recorded waits are how long silence is waited
  // out, so a change in the wait schedule shows up here.
  EXPECT_EQ(link->Identify(id), Error::NoReply);
  EXPECT_EQ(clock.WaitLengths(), (std::vector<int>{1000, 1000, 1000, 700}));
}

// Only a settings record counts as an answer to the settings request.
TEST_F(ModuleLinkTest, SettingsReplies) {
  const proto::Record other{0, 1, 2, 3, 4, 5, 6, 7};
  struct Case {
    const char* name;
    Bytes reply;
    Error error;
    // Failing cases keep the all-zero default, because ReadSettings must leave got as it was when
    // it fails.
    proto::Record settings = {};
  } cases[] = {
      {"noise", {0x55, 0x13, 0xfe, 0x00, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41}, Error::ShortReply},
      {"a reply without tag", Cat({0xaa, 0x55}, Bytes(kValues.begin(), kValues.end())),
       Error::ShortReply},
      {"a tag with seven bytes", Bytes{0x03, 4, 2, 9, 3, 6, 0x1f, 200}, Error::ShortReply},
      {"nothing", {}, Error::NoReply},
      {"a full record", Record(kValues), Error::None, kValues},
      {"a header echo, then the record", Cat({0xaa, 0x55}, Record(kValues)), Error::None, kValues},
      {"a tag inside the header", Cat({0x03, 0x55}, Record(kValues)), Error::None, kValues},
      {"two records: the last wins", Cat(Record(other), Record(kValues)), Error::None, kValues},
  };
  // The port is opened once for all cases. Clearing the rules and the log per case makes
  // Count("write") count only that case's requests.
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serial.ClearRules();
    serial.ClearLog();
    if (!c.reply.empty()) serial.AddRule({SettingsRequest(), c.reply});
    proto::Record got{};
    EXPECT_EQ(link->ReadSettings(got), c.error);
    EXPECT_EQ(got, c.settings);
    // A reply that is no record is asked for once more, as silence is.
    EXPECT_EQ(serial.Count("write"), c.error == Error::None ? 1 : 2);
  }
}

TEST_F(ModuleLinkTest, WriteIsCheckedAgainstTheModulesAnswer) {
  proto::Record differing = kValues;
  differing[proto::kAddressPos] = 10;
  struct Case {
    const char* name;
    Bytes reply;
    Error error;
    bool replied;
    int lineBaudCode;  // where the line goes: the module's rate when it answered
  } cases[] = {
      {"answered with what was sent", Record(kValues), Error::None, true, 13},
      {"answered with other values", Record(differing), Error::NotVerified, true, 13},
      {"answered at another rate", Record({2, 0, 9, 3, 6, 0x1f, 200, 7}), Error::NotVerified, true,
       10},
      {"not answered", {}, Error::NoReply, false, 13},
      {"noise", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, Error::ShortReply, false, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    if (!c.reply.empty()) serial.AddRule({WriteRequest(kValues), c.reply});
    // The clock keeps waits from earlier cases, so only the waits recorded from here on are
    // compared.
    const size_t waitsBefore = clock.Waits().size();
    bool sent = false;
    // The callback must run in every case, even when the module stays silent, so it marks that the
    // request went out.
    const modlink::WriteResult r = link->Write(kValues, [&] { sent = true; });
    EXPECT_TRUE(sent);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.replied, c.replied);
    EXPECT_TRUE(r.lineSet);
    if (c.replied) {
      // reported holds the module's answer without its leading tag byte.
      EXPECT_EQ(Bytes(r.reported.begin(), r.reported.end()), Bytes(c.reply.begin() + 1, c.reply.end()));
    }
    EXPECT_EQ(clock.WaitLengths(waitsBefore), (std::vector<int>{1000, 1000}));
    // The line ends at what the answering record names: kValues' rate 13 with its parity flag, or
    // rate 10 with no parity for the record whose first two bytes are 2, 0.
    const int parity = c.lineBaudCode == 10 ? 0 : 0x08;
    EXPECT_EQ(serial.Log().back(), "line 3 " + std::to_string(c.lineBaudCode) + " " +
                                       std::to_string(parity | 3));
    // Destroying the link closes the port, so the next case's Open starts from a closed port.
    link.reset();
    serial.ClearRules();
  }
}

TEST_F(ModuleLinkTest, SearchTriesRatesAndParitiesInOrder) {
  Open();
  const int even8N1 = 0x18 | 3;
  // These rules answer only while the line is baud code 10 with these flags. Every earlier
  // combination the search tries stays silent.
  serial.AddRule({IdentifyRequest(), IdentityReply("M", "V", "S"), 10, even8N1});  // 4800 Even
  const proto::Record at4800Even{2, 1, 9, 3, 0x06, 0x1f, 200, 7};  // where the module says it is
  serial.AddRule({SettingsRequest(), Record(at4800Even), 10, even8N1});
  std::vector<int> steps;
  proto::Identity id;
  proto::Record settings{};
  EXPECT_EQ(link->Search(id, settings,
                         [&](const modlink::SearchStep& s) {
                           steps.push_back(s.index);
                           return true;
                         }),
            Error::None);
  // Eight steps are reported, the last being the one that found the module at 4800 Even.
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(modlink::LineText(link->line()), "4800 8E1");
  EXPECT_EQ(id.model, "M");
  EXPECT_EQ(settings, at4800Even);
  // 500 ms before each rate, then the silent tries.
  const std::vector<int> waits = clock.WaitLengths();
  EXPECT_EQ(std::count(waits.begin(), waits.end(), 500), 3);

  serial.ClearRules();
  EXPECT_EQ(link->Search(id, settings), Error::NoReply);
  // The log is not cleared between the two searches, so this count covers the first search's line
  // changes as well as the silent full search.
  EXPECT_EQ(serial.Count("line"), 8 + 18);
  // The callback returns false at step 4, which stops the search and makes it return Stopped
  // instead of NoReply.
  EXPECT_EQ(link->Search(id, settings, [](const modlink::SearchStep& s) { return s.index < 4; }),
            Error::Stopped);
}

TEST_F(ModuleLinkTest, LostPortIsToldApartFromSilence) {
  Open();
  proto::Identity id;
  proto::Record settings{};
  EXPECT_EQ(link->ReadSettings(settings), Error::NoReply);  // a silent module is no lost port
  EXPECT_TRUE(link->Present());

  // After the unplug every request, and SetLine too, reports PortLost, and Present turns false.
  serial.Unplug();
  EXPECT_EQ(link->Identify(id), Error::PortLost);
  EXPECT_EQ(link->ReadSettings(settings), Error::PortLost);
  EXPECT_EQ(link->Write(kValues).error, Error::PortLost);
  EXPECT_EQ(link->SetLine({}), Error::PortLost);
  EXPECT_EQ(link->Search(id, settings), Error::PortLost);
  EXPECT_FALSE(link->Present());
}

// The command-line tool leaves closing to the link: whatever happened, the port it opened is
// closed when the link ends, and a port that the caller attached stays open.
TEST_F(ModuleLinkTest, TheLinkClosesThePortItOpenedOnEveryPath) {
  Open();
  serial.Unplug();
  proto::Identity id;
  EXPECT_EQ(link->Identify(id), Error::PortLost);
  // Even after a lost port, destroying the link closes the port it opened.
  link.reset();
  EXPECT_EQ(serial.Log().back(), "close 3");

  // Opened without a line: nothing is set until asked, and the port is closed all the same.
  serial.ClearLog();
  link = std::make_unique<modlink::ModuleLink>(serial, clock, Profile(), options);
  // Opened without a line, the log shows no line entry between the open and the close.
  EXPECT_EQ(link->Open(5), Error::None);
  link.reset();
  EXPECT_EQ(serial.Log(), (Strings{"open 5", "close 5"}));
}

TEST_F(ModuleLinkTest, TraceSeesFramesAndLines) {
  Strings events;
  options.trace = [&](const modlink::TraceEvent& e) {
    // The kinds are indexed by the numeric value of e.kind, so this order must follow the enum's
    // order.
    const char* kinds[] = {"sent", "received", "line"};
    events.push_back(std::string(kinds[static_cast<int>(e.kind)]) + " " +
                     HexBytes(e.bytes, e.count) + " " + modlink::LineText(e.line));
  };
  Open();
  serial.AddRule({SettingsRequest(), Record(kValues)});
  proto::Record settings{};
  link->ReadSettings(settings);
  // The first event is the line set by Open and carries no bytes, which leaves two blanks. Every
  // event reports the line in effect when it happened.
  EXPECT_EQ(events, (Strings{"line  9600 8N1", "sent aa 55 03 9600 8N1",
                             "received 03 04 02 09 03 06 1f c8 07 9600 8N1"}));
}

// A stop that holds before a request goes out keeps it off the line: a close is never followed
// by another request.
TEST_F(ModuleLinkTest, StopKeepsRequestsOffTheLine) {
  bool stop = false;
  options.stop = [&stop] { return stop; };
  Open();
  // The stop is raised only after Open, so the open itself goes through. The empty log then shows
  // that no write, line change or close followed.
  stop = true;
  proto::Identity id;
  proto::Record settings{};
  EXPECT_EQ(link->Identify(id), Error::Stopped);
  EXPECT_EQ(link->ReadSettings(settings), Error::Stopped);
  EXPECT_EQ(link->Write(kValues).error, Error::Stopped);
  EXPECT_EQ(link->Search(id, settings), Error::Stopped);
  EXPECT_TRUE(serial.Log().empty());
}

TEST(ModuleLinkLines, CodesAndLinesGoBothWays) {
  for (const modlink::Line& line : {modlink::Line{1200, 5, 0, 1}, modlink::Line{9600, 8, 1, 2},
                                    modlink::Line{38400, 7, 2, 1}}) {
    SerialParams codes;
    modlink::Line back;
    ASSERT_TRUE(modlink::LineCodes(line, codes));
    ASSERT_TRUE(modlink::LineOfCodes(codes, back));
    EXPECT_EQ(modlink::LineText(back), modlink::LineText(line));
  }
  SerialParams unknown;  // baud code 0 stands for no rate
  modlink::Line untouched{4800, 8, 0, 1};
  // When there is no rate, LineOfCodes returns false and leaves the given line as it was.
  EXPECT_FALSE(modlink::LineOfCodes(unknown, untouched));
  EXPECT_EQ(modlink::LineText(untouched), "4800 8N1");
}

TEST(ModuleLinkErrors, EveryErrorHasAName) {
  // The loop covers every value from 0 up to BadRequest. Any of them that ErrorName does not know
  // comes back as "unknown".
  for (int e = 0; e <= static_cast<int>(Error::BadRequest); ++e) {
    EXPECT_STRNE(modlink::ErrorName(static_cast<Error>(e)), "unknown");
  }
}

}  // namespace
