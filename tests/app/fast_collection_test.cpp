// Fast collection on a line in virtual time: an exchange ends as soon as its reply is whole and
// not before, whatever shape the reply has; the write waits for the line only when the module
// moves; the search makes a quick round first.
#include <gtest/gtest.h>

#include "link/ModuleLink.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/VirtualLine.h"

namespace {

using Bytes = VirtualLine::Bytes;
using Chunk = VirtualLine::Chunk;
using modlink::Error;

const proto::Record kValues{4, 2, 9, 3, 0x06, 0x1f, 200, 7};
const Bytes kRecord{0x03, 4, 2, 9, 3, 0x06, 0x1f, 200, 7};  // the tag 03 and the values
const Bytes kOther{0x03, 0, 0, 1, 1, 0, 0, 1, 1};           // another record
const Bytes kWrite{0xaa, 0x55, 0x02, 4, 2, 9, 3, 0x06, 0x1f, 200, 7};

ModuleProfile Profile() {
  ModuleProfile p;
  cfg::ParseModuleProfile(ProfileText(0), p);
  return p;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One byte every stepMs from atMs on.
std::vector<Chunk> Trickle(const Bytes& bytes, int atMs, int stepMs) {
  std::vector<Chunk> chunks;
  for (size_t i = 0; i < bytes.size(); ++i) chunks.push_back({atMs + static_cast<int>(i) * stepMs, {bytes[i]}});
  return chunks;
}

struct Fast : ::testing::Test {
  VirtualLine line;
  std::unique_ptr<modlink::ModuleLink> link;
  void Open(bool fast = true, const modlink::Line& at = {}) {
    modlink::Options options;
    options.fast = fast;
    link = std::make_unique<modlink::ModuleLink>(line, line, Profile(), options);
    ASSERT_EQ(link->Open(3, at), Error::None);
  }
};

// A reply of a known shape is whole the moment its last byte is there: the record alone (the tag
// first), or the header and the record (the request's echo, whose code is the tag, and the
// settings). Any other reply is whole once the line has then been quiet: at 9600 8N1 that is
// 25 ms after its last byte (three characters take about 3 ms, and no gap is shorter than 25 ms).
TEST_F(Fast, SettingsRepliesEndWhenWholeAndNotBefore) {
  Bytes startsWithTag = kRecord;  // a record whose first setting equals the tag: 9600 is rate 3
  startsWithTag[1] = 0x03;
  Bytes headerAndTag = Cat({0xaa, 0x55}, {0x03});  // the tag where a header would end
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    int64_t endsAt;  // ms after the request
    Error error;
    Bytes record;    // what is read, for Error::None
  } cases[] = {
      {"tag first, no header echo", {{50, kRecord}}, 50, Error::None, kRecord},
      {"the header, then the record", {{50, Cat({0xaa, 0x55}, kRecord)}}, 50, Error::None, kRecord},
      {"the header, then a record whose first setting equals the tag",
       {{50, Cat({0xaa, 0x55}, startsWithTag)}}, 50, Error::None, startsWithTag},
      // The echo and then a record of its own: the echo's code is a tag too, and only a quiet
      // line tells which record counts.
      {"the request's echo, then a record", {{50, Cat(headerAndTag, kRecord)}}, 75, Error::None,
       kRecord},
      // The echoed header holds the tag and eight more bytes: the real record comes 10 ms later.
      {"a tag inside the header", {{50, {0xaa, 0x03, 1, 2, 3, 4, 5, 6, 7, 8}}, {60, kRecord}}, 85,
       Error::None, kRecord},
      {"noise before the tag", {{50, Cat({0x41}, kRecord)}}, 75, Error::None, kRecord},
      {"trickled a byte every 5 ms", Trickle(kRecord, 50, 5), 50 + 40, Error::None, kRecord},
      {"bursts 16 ms apart", {{50, Bytes(kRecord.begin(), kRecord.begin() + 4)},
                              {66, Bytes(kRecord.begin() + 4, kRecord.end())}},
       66, Error::None, kRecord},
      {"two records at once, the last counts", {{50, Cat(kOther, kRecord)}}, 75, Error::None,
       kRecord},
      {"noise: the whole wait and the retry", {{50, {0x55, 0x13, 0xfe, 0x41, 0x41}}}, 700 + 700,
       Error::ShortReply, {}},
      {"silence: the whole wait and the retry", {}, 700 + 700, Error::NoReply, {}},
      // A late answer to the first request is taken in the second one's window.
      {"later than the first wait", {{750, kRecord}}, 750, Error::None, kRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line = VirtualLine();
    Open();
    line.Answer(SettingsRequest(), c.chunks);
    const int64_t start = line.NowMs();
    proto::Record got{};
    EXPECT_EQ(link->ReadSettings(got), c.error);
    EXPECT_EQ(line.NowMs() - start, c.endsAt);
    if (c.error == Error::None) {
      EXPECT_EQ(Cat({0x03}, Bytes(got.begin(), got.end())), c.record);
    }
  }
}

TEST_F(Fast, IdentityRepliesEndWhenAll48BytesAreThere) {
  const Bytes whole = IdentityReply("M", "V", "S");
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    int64_t endsAt;
    std::string model;
  } cases[] = {
      {"all at once", {{50, whole}}, 50, "M"},
      {"in two bursts", {{50, Bytes(whole.begin(), whole.begin() + 20)},
                         {66, Bytes(whole.begin() + 20, whole.end())}},
       66, "M"},
      // A short reply is an identity reply too, but only the wait tells that it is over.
      {"a short reply", {{50, Bytes(whole.begin(), whole.begin() + 12)}}, 1000, "M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line = VirtualLine();
    Open();
    line.Answer(IdentifyRequest(), c.chunks);
    const int64_t start = line.NowMs();
    proto::Identity id;
    EXPECT_EQ(link->Identify(id), Error::None);
    EXPECT_EQ(line.NowMs() - start, c.endsAt);
    EXPECT_EQ(id.model, c.model);
  }
}

// The full waits stay available: every exchange takes its whole time.
TEST_F(Fast, FullWaitsTakeTheWholeTime) {
  Open(false);
  line.Answer(SettingsRequest(), {{50, kRecord}});
  const int64_t start = line.NowMs();
  proto::Record got{};
  EXPECT_EQ(link->ReadSettings(got), Error::None);
  EXPECT_EQ(line.NowMs() - start, 700);
}

TEST_F(Fast, AWriteWaitsForTheLineOnlyWhenTheModuleMoves) {
  const proto::Record stays{3, 0, 9, 3, 0x06, 0x1f, 200, 7};
  struct Case {
    const char* name;
    bool fast;
    proto::Record reported;
    Bytes before;  // what the answer has before its record: each shape is whole at once
    int64_t endsAt;
  } cases[] = {
      // 19200 Odd, from the 9600 None of the opening: the module moves.
      {"moves", true, kValues, {}, 50 + 1000},
      {"stays", true, stays, {}, 50},
      {"stays, the header before the record", true, stays, {0xaa, 0x55}, 50},
      {"stays, the write's echo before the record", true, stays, {0xaa, 0x55, 0x02}, 50},
      {"stays, full waits", false, stays, {}, 1000 + 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line = VirtualLine();
    Open(c.fast);
    Bytes request{0xaa, 0x55, 0x02};
    request.insert(request.end(), c.reported.begin(), c.reported.end());
    line.Answer(request,
                {{50, Cat(c.before, Cat({0x03}, Bytes(c.reported.begin(), c.reported.end())))}});
    const int64_t start = line.NowMs();
    const modlink::WriteResult r = link->Write(c.reported);
    EXPECT_EQ(r.error, Error::None);
    EXPECT_TRUE(r.lineSet);
    EXPECT_EQ(line.NowMs() - start, c.endsAt);
  }
}

// A module at 4800 Even that answers after 50 ms: the quick round gives each silent combination
// 200 ms and a character's time for its first byte, one try, no wait between rates.
TEST_F(Fast, TheSearchsQuickRoundFindsAModuleInAFewSeconds) {
  Open();
  const int even8N1 = linecode::kParityEven | linecode::kData8;
  const Bytes at4800Even{0x03, 2, 1, 9, 3, 0x06, 0x1f, 200, 7};  // the module's settings say so
  line.Answer(IdentifyRequest(), {{50, IdentityReply("M", "V", "S")}}, linecode::kBaud4800, even8N1);
  line.Answer(SettingsRequest(), {{50, at4800Even}}, linecode::kBaud4800, even8N1);
  std::vector<std::string> steps;
  const int64_t start = line.NowMs();
  proto::Identity id;
  proto::Record got{};
  EXPECT_EQ(link->Search(id, got,
                         [&](const modlink::SearchStep& s) {
                           steps.push_back(std::to_string(s.round) + "/" +
                                           std::to_string(s.rounds) + " " +
                                           std::to_string(s.index));
                           return true;
                         }),
            Error::None);
  // 1200: 200 + 9, and 200 + 10 with a parity bit; 2400: 3 x (200 + 5); 4800 None: 200 + 3;
  // then 50 for the identity and 50 for the settings.
  EXPECT_EQ(line.NowMs() - start, 209 + 2 * 210 + 3 * 205 + 203 + 50 + 50);
  EXPECT_EQ(steps.front(), "1/2 1");
  EXPECT_EQ(steps.back(), "1/2 8");
  EXPECT_EQ(link->line(), (modlink::Line{4800, 8, 1, 1}));
}

// A module that answers later than the quick round allows is found by the full round after it.
TEST_F(Fast, TheFullRoundFollowsWhenTheQuickOneFindsNothing) {
  Open();
  line.Answer(IdentifyRequest(), {{400, IdentityReply("M", "V", "S")}}, linecode::kBaud1200,
              linecode::kData8);
  const Bytes at1200None{0x03, 0, 0, 9, 3, 0x06, 0x1f, 200, 7};
  line.Answer(SettingsRequest(), {{400, at1200None}}, linecode::kBaud1200, linecode::kData8);
  int lastRound = 0;
  proto::Identity id;
  proto::Record got{};
  EXPECT_EQ(link->Search(id, got,
                         [&](const modlink::SearchStep& s) {
                           lastRound = s.round;
                           return true;
                         }),
            Error::None);
  EXPECT_EQ(lastRound, 2);
  EXPECT_EQ(link->line().baud, 1200);
}

// A module that answers every request 260 ms late, at 19200 and with any parity (as a
// pseudo-terminal, which carries no parity): in the quick round each answer lands in the window
// of the combination tried after its own. The module is found where its settings say it is.
TEST_F(Fast, LateAnswersInTheQuickRoundDoNotNameTheWrongLine) {
  Open();
  const Bytes at19200None{0x03, 4, 0, 9, 3, 0x06, 0x1f, 200, 7};
  line.Answer(IdentifyRequest(), {{260, IdentityReply("M", "V", "S")}}, linecode::kBaud19200);
  line.Answer(SettingsRequest(), {{260, at19200None}}, linecode::kBaud19200);
  proto::Identity id;
  proto::Record got{};
  EXPECT_EQ(link->Search(id, got), Error::None);
  EXPECT_EQ(link->line(), (modlink::Line{19200, 8, 0, 1}));
  EXPECT_EQ(Cat({0x03}, Bytes(got.begin(), got.end())), at19200None);
  EXPECT_EQ(id.model, "M");
}

// A module that answers 710 ms late, past the settings request's 700 ms: the retry's request is
// answered too, late. That second answer is no reply to the request after it.
TEST_F(Fast, ADuplicateAnswerIsNotTakenForTheNextRequests) {
  const proto::Record kept{3, 0, 9, 3, 0x06, 0x1f, 200, 7};  // 9600 None: the line stays
  const Bytes keptRecord = Cat({0x03}, Bytes(kept.begin(), kept.end()));
  const Bytes oldRecord = Cat({0x03}, Bytes(kValues.begin(), kValues.end()));
  struct Case {
    const char* name;
    bool thenIdentify;  // after the retried settings request: identify, or write
  } cases[] = {{"an identity request", true}, {"a write", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line = VirtualLine();
    Open();
    line.Answer(IdentifyRequest(), {{710, IdentityReply("M", "V", "S")}});
    line.Answer(SettingsRequest(), {{710, Cat({0xaa, 0x55}, oldRecord)}});
    proto::Record got{};
    ASSERT_EQ(link->ReadSettings(got), Error::None);
    ASSERT_EQ(got, kValues);
    Bytes write{0xaa, 0x55, 0x02};
    write.insert(write.end(), kept.begin(), kept.end());
    line.Answer(write, {{710, Cat({0xaa, 0x55}, keptRecord)}});
    if (c.thenIdentify) {
      proto::Identity id;
      EXPECT_EQ(link->Identify(id), Error::None);
      EXPECT_EQ(id.model, "M");
      EXPECT_EQ(id.serialNo, "S");
    } else {
      const modlink::WriteResult r = link->Write(kept);
      EXPECT_EQ(r.error, Error::None);
      EXPECT_EQ(r.reported, kept);
    }
  }
}

}  // namespace
