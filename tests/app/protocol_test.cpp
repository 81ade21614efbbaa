// The frame protocol and the seven settings: requests, the identity and settings replies, and the
// values of a write, as tables of cases; where a field goes both ways, one row checks both
// directions.
#include "link/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "link/Settings.h"

namespace {

using proto::Bytes;
using settings::Id;

ModuleProfile Profile(std::vector<uint8_t> head = {0xaa, 0x55}) {
  ModuleProfile p;
  std::copy(head.begin(), head.end(), p.head);
  p.headCount = static_cast<uint8_t>(head.size());
  p.typeCode = 0x01;
  p.writeCode = 0x02;
  p.readCode = 0xc1;
  p.freqStart = 433;
  p.powerStart = -1;
  p.powerStep = 3;
  p.powerEnd = 20;
  return p;
}

TEST(Requests, HeaderThenCode) {
  EXPECT_EQ(proto::BuildIdentifyRequest(Profile()), (Bytes{0xaa, 0x55, 0x01}));
  EXPECT_EQ(proto::BuildSettingsRequest(Profile()), (Bytes{0xaa, 0x55, 0xc1}));
  // No header: the code alone. Zero bytes in the header go out like any other.
  EXPECT_EQ(proto::BuildIdentifyRequest(Profile({})), (Bytes{0x01}));
  EXPECT_EQ(proto::BuildSettingsRequest(Profile({0x00, 0x00})), (Bytes{0x00, 0x00, 0xc1}));
}

Bytes IdentityBytes(int size, const std::string& model, const std::string& version,
                    const std::string& serialNo) {
  Bytes b(60, 0);
  for (int i = 0; i < 11; ++i) b[i] = 0xee;
  std::copy(model.begin(), model.end(), b.begin() + 11);
  std::copy(version.begin(), version.end(), b.begin() + 26);
  std::copy(serialNo.begin(), serialNo.end(), b.begin() + 31);
  b.resize(size);
  return b;
}

TEST(IdentityReply, FieldsCutAtZeroAndLength) {
  struct Case {
    const char* name;
    Bytes reply;
    std::string model, version, serialNo;
  } cases[] = {
      {"whole", IdentityBytes(48, "TM-433", "1.2", "SN0042"), "TM-433", "1.2", "SN0042"},
      // Fields that fill their length run into the next field's bytes: cut at the length.
      {"full fields", IdentityBytes(48, "ABCDEFGHIJKLMNO", "12345", "PQRSTUVWXYZ0123"),
       "ABCDEFGHIJKLMNO", "12345", "PQRSTUVWXYZ0123"},
      // Code page 936 bytes pass as they are.
      {"gbk", IdentityBytes(48, "\xc4\xa3\xbf\xe9", "V1", "1"), "\xc4\xa3\xbf\xe9", "V1", "1"},
      // Shorter than 46: what the reply does not reach is empty or cut.
      {"ends in serial", IdentityBytes(35, "M", "V", "SN0042"), "M", "V", "SN00"},
      {"ends in model", IdentityBytes(14, "TM-433", "V", "S"), "TM-", "", ""},
      {"header only", IdentityBytes(11, "M", "V", "S"), "", "", ""},
      {"one byte", Bytes{0x41}, "", "", ""},
      // Longer than 48: only the first 48 count.
      {"long", IdentityBytes(60, "M", "V", "ABCDEFGHIJKLMNO"), "M", "V", "ABCDEFGHIJKLMNO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const proto::Identity id =
        proto::DecodeIdentity(c.reply.data(), static_cast<int>(c.reply.size()));
    EXPECT_EQ(id.model, c.model);
    EXPECT_EQ(id.version, c.version);
    EXPECT_EQ(id.serialNo, c.serialNo);
    Bytes stored(48, 0);
    std::copy_n(c.reply.begin(), std::min<size_t>(48, c.reply.size()), stored.begin());
    EXPECT_EQ(Bytes(id.stored.begin(), id.stored.end()), stored);
  }
}

TEST(IdentityReply, LongReplyKeepsNothingPast48) {
  Bytes reply = IdentityBytes(60, "M", "V", "S");
  std::fill(reply.begin() + 46, reply.end(), 0x7a);  // serial field 31..45 stays "S"
  const proto::Identity id = proto::DecodeIdentity(reply.data(), 60);
  EXPECT_EQ(id.serialNo, "S");
  EXPECT_EQ(id.stored[47], 0x7a);
}

// One set of settings as the window shows it and as its eight bytes go on the wire, with the
// profile above (FreqStart 433, PowerStart -1, PowerStep 3). Texts in the settings' order: serial
// rate, parity, address, radio rate, frequency, channel, power.
struct Row {
  settings::Texts texts;
  Bytes bytes;
};
const Row kBothWays[] = {
    {{"9600", "None", "0", "9600", "434.500", "0", "20"},
     {0x03, 0x00, 0x00, 0x03, 0x05, 0xdc, 0x00, 0x07}},
    {{"38400", "Odd", "200", "1200", "434.567", "200", "-1"},
     {0x05, 0x02, 0xc8, 0x00, 0x06, 0x1f, 0xc8, 0x00}},
    {{"1200", "Even", "255", "19200", "433.001", "255", "11"},
     {0x00, 0x01, 0xff, 0x04, 0x00, 0x01, 0xff, 0x04}},
    {{"2400", "None", "1", "4800", "433.000", "7", "2"},
     {0x01, 0x00, 0x01, 0x02, 0x00, 0x00, 0x07, 0x01}},
    {{"4800", "Odd", "9", "38400", "498.535", "0", "17"},
     {0x02, 0x02, 0x09, 0x05, 0xff, 0xff, 0x00, 0x06}},
    {{"19200", "Even", "0", "2400", "440.000", "1", "5"},
     {0x04, 0x01, 0x00, 0x01, 0x1b, 0x58, 0x01, 0x02}},
};

settings::Texts Shown(const ModuleProfile& p, const proto::Record& r) {
  settings::Texts texts;
  for (const settings::Setting& s : settings::All())
    texts[static_cast<size_t>(s.id)] = settings::Text(p, s.id, r);
  return texts;
}

proto::Record RecordOf(const Bytes& b) {
  proto::Record r{};
  std::copy_n(b.begin(), r.size(), r.begin());
  return r;
}

TEST(Settings, BothDirections) {
  const ModuleProfile p = Profile();
  for (const Row& row : kBothWays) {
    SCOPED_TRACE(row.texts[static_cast<size_t>(Id::Frequency)]);
    proto::Record record{};
    ASSERT_TRUE(settings::RecordOf(p, row.texts, record));
    Bytes expected{0xaa, 0x55, 0x02};
    expected.insert(expected.end(), row.bytes.begin(), row.bytes.end());
    EXPECT_EQ(proto::BuildWriteRequest(p, record), expected);

    Bytes reply{0xc1};
    reply.insert(reply.end(), row.bytes.begin(), row.bytes.end());
    const auto found = proto::DecodeSettings(p, reply.data(), static_cast<int>(reply.size()));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Shown(p, found[0]), row.texts);
  }
}

// Every value is checked before anything is built: a refused one names its setting.
TEST(Settings, ValuesAreCheckedBeforeSending) {
  struct Case {
    Id id;
    std::string text;
    Bytes sent;  // the byte or bytes at the setting's place; empty: refused
  } cases[] = {
      {Id::Address, "0", {0}},
      {Id::Address, " 255\t", {255}},
      {Id::Address, "007", {7}},
      {Id::Address, "256", {}},
      {Id::Address, "-1", {}},
      {Id::Address, "+7", {}},
      {Id::Address, "12abc", {}},
      {Id::Address, "1 2", {}},
      {Id::Address, "", {}},
      {Id::Address, "abc", {}},
      {Id::Channel, "200", {200}},
      {Id::Channel, "300", {}},
      {Id::Channel, "0x10", {}},
      {Id::Frequency, "433", {0, 0}},
      {Id::Frequency, "433.001", {0, 1}},
      {Id::Frequency, " 434.567 ", {0x06, 0x1f}},
      {Id::Frequency, "498.535", {0xff, 0xff}},
      {Id::Frequency, "498.536", {}},
      {Id::Frequency, "432.9995", {}},
      {Id::Frequency, "400", {}},
      {Id::Frequency, "434.5MHz", {}},
      {Id::Frequency, "4.3.3", {}},
      {Id::Frequency, ".", {}},
      {Id::Frequency, "1e300", {}},
      {Id::Frequency, "nan", {}},
      {Id::Frequency, "-433", {}},
      {Id::Power, "20", {7}},
      {Id::Power, "-1", {0}},
      {Id::Power, "0", {}},  // not a value of the profile's list
      {Id::Power, "23", {}},
      {Id::Power, "20dBm", {}},
      {Id::SerialRate, "", {}},
      {Id::SerialRate, "115200", {}},
      {Id::SerialRate, "9600.0", {}},
      {Id::Parity, "odd", {2}},  // one rule for every face: letters in any case
      {Id::Parity, "Mark", {}},
      {Id::Parity, "", {}},
      {Id::AirRate, "", {}},
  };
  const ModuleProfile p = Profile({});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(settings::Of(c.id).key) + " = '" + c.text + "'");
    settings::Texts t = kBothWays[0].texts;
    t[static_cast<size_t>(c.id)] = c.text;
    const int position = settings::Of(c.id).pos;
    proto::Record record{};
    std::vector<Id> refused;
    const bool built = settings::RecordOf(p, t, record, &refused);
    if (c.sent.empty()) {
      EXPECT_FALSE(built);
      EXPECT_EQ(refused, std::vector<Id>{c.id});
      continue;
    }
    ASSERT_TRUE(built);
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(Bytes(record.begin() + position,
                    record.begin() + position + static_cast<int>(c.sent.size())),
              c.sent);
  }
}

// A module's transmit power goes both ways through the profile's list, whatever its start and
// step: the code is the value's place in the list.
TEST(Settings, PowerFollowsTheProfilesListBothWays) {
  struct Case {
    int32_t start, step, end;
    int32_t power;
    int code;  // -1: not in the list
  } cases[] = {
      {-1, 3, 20, 20, 7},
      {0, 3, 21, 3, 1},
      {0, 3, 21, 21, 7},
      {20, -3, -1, 14, 2},
      {20, -3, -1, -1, 7},
      {10, 5, 30, 9, -1},  // between two entries
      {0, 1, 300, 255, 255},
      {0, 1, 300, 256, -1},  // the list stops at 256 entries
      {-2147483647 - 1, 1, -2147483647 + 10, -2147483647 + 2, 3},  // no overflow on the way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + ": " +
                 std::to_string(c.power));
    ModuleProfile p = Profile({});
    p.powerStart = c.start;
    p.powerStep = c.step;
    p.powerEnd = c.end;
    EXPECT_EQ(settings::PowerCode(p, c.power), c.code);
    if (c.code < 0) continue;
    proto::Record r{};
    r[proto::kPowerPos] = static_cast<uint8_t>(c.code);
    EXPECT_EQ(settings::Text(p, Id::Power, r), std::to_string(c.power));
  }
  // A code past the end of the list stands for no value.
  ModuleProfile p = Profile({});
  proto::Record r{};
  r[proto::kPowerPos] = 8;
  EXPECT_EQ(settings::Text(p, Id::Power, r), "");
}

TEST(Settings, RefusedWhenTheRequestCannotBeBuiltWhole) {
  struct Case {
    const char* name;
    std::function<void(ModuleProfile&, settings::Texts&)> change;
  } cases[] = {
      {"no serial rate selected", [](auto&, auto& t) { t[0] = ""; }},
      {"serial rate outside the table", [](auto&, auto& t) { t[0] = "115200"; }},
      {"no parity selected", [](auto&, auto& t) { t[1] = ""; }},
      {"no radio rate selected", [](auto&, auto& t) { t[3] = ""; }},
      {"no power selected", [](auto&, auto& t) { t[6] = ""; }},
      {"power step 0", [](auto& p, auto&) { p.powerStep = 0; }},
      {"header of 247 bytes", [](auto& p, auto&) { p.headCount = 247; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleProfile p = Profile();
    settings::Texts t = kBothWays[0].texts;
    c.change(p, t);
    proto::Record record{};
    record[0] = 0x5a;
    EXPECT_FALSE(settings::RecordOf(p, t, record));
    EXPECT_EQ(record[0], 0x5a);
  }
  // 246 header bytes fill the 255-byte write buffer exactly.
  ModuleProfile p = Profile();
  p.headCount = 246;
  proto::Record record{};
  ASSERT_TRUE(settings::RecordOf(p, kBothWays[0].texts, record));
  EXPECT_EQ(proto::BuildWriteRequest(p, record).size(), 255u);
}

TEST(Settings, EveryTagPositionIsDecodedInOrder) {
  const ModuleProfile p = Profile();
  const Bytes settings{0x03, 0x00, 0x00, 0x03, 0x05, 0xdc, 0x00, 0x07};
  // 9 bytes with the tag first: decoded. 8 bytes: nothing.
  Bytes nine{0xc1};
  nine.insert(nine.end(), settings.begin(), settings.end());
  EXPECT_EQ(proto::DecodeSettings(p, nine.data(), 9).size(), 1u);
  EXPECT_TRUE(proto::DecodeSettings(p, nine.data(), 8).empty());
  EXPECT_TRUE(proto::DecodeSettings(p, nine.data(), 0).empty());
  // No tag at all.
  EXPECT_TRUE(proto::DecodeSettings(p, settings.data(), 8).empty());

  // A byte equal to the tag in the module's own header comes first; the real tag is the last,
  // and the one that counts.
  Bytes reply{0x55, 0xc1, 0x10, 0xc1};
  reply.insert(reply.end(), settings.begin(), settings.end());
  const auto found = proto::DecodeSettings(p, reply.data(), static_cast<int>(reply.size()));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(settings::Text(p, Id::SerialRate, found[0]), "");  // 0x10 is no rate
  EXPECT_EQ(Shown(p, found[1]), kBothWays[0].texts);
  proto::Record last{};
  ASSERT_TRUE(proto::FindSettings(p, reply.data(), static_cast<int>(reply.size()), last));
  EXPECT_EQ(last, RecordOf(settings));

  // A tag inside the last eight bytes starts no set.
  Bytes tail = nine;
  tail.back() = 0xc1;
  EXPECT_EQ(proto::DecodeSettings(p, tail.data(), 9).size(), 1u);
}

TEST(Settings, CodesOutsideTheTablesShowEmpty) {
  const ModuleProfile p = Profile();
  const proto::Record r{0x06, 0x03, 0x00, 0xff, 0x00, 0x00, 0x00, 0x08};
  EXPECT_EQ(Shown(p, r), (settings::Texts{"", "", "0", "", "433.000", "0", ""}));
}

TEST(Settings, FrequencyText) {
  EXPECT_EQ(settings::FrequencyText(433, 0x05dc), "434.500");
  EXPECT_EQ(settings::FrequencyText(433, 0), "433.000");
  EXPECT_EQ(settings::FrequencyText(0, 65535), "65.535");
  EXPECT_EQ(settings::FrequencyText(-10, 1), "-9.999");
  EXPECT_EQ(settings::FrequencyText(2147483647, 65535), "2147483712.535");
}

}  // namespace
