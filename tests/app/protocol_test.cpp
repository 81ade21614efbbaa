// The frame protocol: requests, the identity and settings replies, and the write request, as
// tables of cases; where a field goes both ways, one row checks both directions.
#include "link/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "link/SerialParams.h"

namespace {

using proto::Bytes;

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
// profile above (FreqStart 433, PowerStart -1, PowerStep 3).
struct Row {
  proto::SettingsTexts texts;
  Bytes bytes;
  int32_t baudCode, parityCode;
};
const Row kBothWays[] = {
    {{"9600", "None", "0", "9600", "434.500", "0", "20"},
     {0x03, 0x00, 0x00, 0x03, 0x05, 0xdc, 0x00, 0x07},
     linecode::kBaud9600,
     linecode::kParityNone},
    {{"38400", "Odd", "200", "1200", "434.567", "200", "-1"},
     {0x05, 0x02, 0xc8, 0x00, 0x06, 0x1f, 0xc8, 0x00},
     linecode::kBaud38400,
     linecode::kParityOdd},
    {{"1200", "Even", "255", "19200", "433.001", "255", "11"},
     {0x00, 0x01, 0xff, 0x04, 0x00, 0x01, 0xff, 0x04},
     linecode::kBaud1200,
     linecode::kParityEven},
    {{"2400", "None", "1", "4800", "433.000", "7", "2"},
     {0x01, 0x00, 0x01, 0x02, 0x00, 0x00, 0x07, 0x01},
     linecode::kBaud2400,
     linecode::kParityNone},
    {{"4800", "Odd", "9", "38400", "498.535", "0", "17"},
     {0x02, 0x02, 0x09, 0x05, 0xff, 0xff, 0x00, 0x06},
     linecode::kBaud4800,
     linecode::kParityOdd},
    {{"19200", "Even", "0", "2400", "440.000", "1", "5"},
     {0x04, 0x01, 0x00, 0x01, 0x1b, 0x58, 0x01, 0x02},
     linecode::kBaud19200,
     linecode::kParityEven},
};

void ExpectShown(const proto::ModuleSettings& s, const proto::SettingsTexts& t) {
  EXPECT_EQ(s.serialRate, t.serialRate);
  EXPECT_EQ(s.parity, t.parity);
  EXPECT_EQ(std::to_string(s.address), t.address);
  EXPECT_EQ(s.airRate, t.airRate);
  EXPECT_EQ(s.frequency, t.frequency);
  EXPECT_EQ(std::to_string(s.channel), t.channel);
  EXPECT_EQ(s.power, t.power);
}

TEST(Settings, BothDirections) {
  const ModuleProfile p = Profile();
  for (const Row& row : kBothWays) {
    SCOPED_TRACE(row.texts.frequency);
    proto::WriteRequest w;
    ASSERT_TRUE(proto::BuildWriteRequest(p, row.texts, w));
    Bytes expected{0xaa, 0x55, 0x02};
    expected.insert(expected.end(), row.bytes.begin(), row.bytes.end());
    EXPECT_EQ(w.bytes, expected);
    EXPECT_EQ(w.baudCode, row.baudCode);
    EXPECT_EQ(w.parityCode, row.parityCode);

    Bytes reply{0xc1};
    reply.insert(reply.end(), row.bytes.begin(), row.bytes.end());
    const auto shown = proto::DecodeSettings(p, reply.data(), static_cast<int>(reply.size()));
    ASSERT_EQ(shown.size(), 1u);
    ExpectShown(shown[0], row.texts);
  }
}

// Every value is checked before anything is built: a refused one names its field.
TEST(Settings, ValuesAreCheckedBeforeSending) {
  struct Case {
    proto::Field field;
    std::string text;
    Bytes sent;  // the byte or bytes at the field's place; empty: refused
  } cases[] = {
      {proto::Field::Address, "0", {0}},
      {proto::Field::Address, " 255\t", {255}},
      {proto::Field::Address, "007", {7}},
      {proto::Field::Address, "256", {}},
      {proto::Field::Address, "-1", {}},
      {proto::Field::Address, "+7", {}},
      {proto::Field::Address, "12abc", {}},
      {proto::Field::Address, "1 2", {}},
      {proto::Field::Address, "", {}},
      {proto::Field::Address, "abc", {}},
      {proto::Field::Channel, "200", {200}},
      {proto::Field::Channel, "300", {}},
      {proto::Field::Channel, "0x10", {}},
      {proto::Field::Frequency, "433", {0, 0}},
      {proto::Field::Frequency, "433.001", {0, 1}},
      {proto::Field::Frequency, " 434.567 ", {0x06, 0x1f}},
      {proto::Field::Frequency, "498.535", {0xff, 0xff}},
      {proto::Field::Frequency, "498.536", {}},
      {proto::Field::Frequency, "432.9995", {}},
      {proto::Field::Frequency, "400", {}},
      {proto::Field::Frequency, "434.5MHz", {}},
      {proto::Field::Frequency, "4.3.3", {}},
      {proto::Field::Frequency, ".", {}},
      {proto::Field::Frequency, "1e300", {}},
      {proto::Field::Frequency, "nan", {}},
      {proto::Field::Frequency, "-433", {}},
      {proto::Field::Power, "20", {7}},
      {proto::Field::Power, "-1", {0}},
      {proto::Field::Power, "0", {}},  // not a value of the profile's list
      {proto::Field::Power, "23", {}},
      {proto::Field::SerialRate, "", {}},
      {proto::Field::SerialRate, "115200", {}},
      {proto::Field::Parity, "none", {}},
      {proto::Field::AirRate, "", {}},
  };
  const ModuleProfile p = Profile({});
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(static_cast<int>(c.field)) + " = '" + c.text + "'");
    proto::SettingsTexts t = kBothWays[0].texts;
    int position = 0;
    switch (c.field) {
      case proto::Field::SerialRate: t.serialRate = c.text; position = proto::kRatePos; break;
      case proto::Field::Parity: t.parity = c.text; position = proto::kParityPos; break;
      case proto::Field::Address: t.address = c.text; position = proto::kAddressPos; break;
      case proto::Field::AirRate: t.airRate = c.text; position = proto::kAirRatePos; break;
      case proto::Field::Frequency: t.frequency = c.text; position = proto::kFreqHighPos; break;
      case proto::Field::Channel: t.channel = c.text; position = proto::kChannelPos; break;
      case proto::Field::Power: t.power = c.text; position = proto::kPowerPos; break;
    }
    proto::WriteRequest w;
    std::vector<proto::Field> refused;
    const bool built = proto::BuildWriteRequest(p, t, w, &refused);
    if (c.sent.empty()) {
      EXPECT_FALSE(built);
      EXPECT_EQ(refused, std::vector<proto::Field>{c.field});
      EXPECT_TRUE(w.bytes.empty());
      continue;
    }
    ASSERT_TRUE(built);
    EXPECT_TRUE(refused.empty());
    ASSERT_EQ(w.bytes.size(), 9u);  // no header: the write code and eight settings
    EXPECT_EQ(Bytes(w.bytes.begin() + 1 + position,
                    w.bytes.begin() + 1 + position + static_cast<int>(c.sent.size())),
              c.sent);
    EXPECT_EQ(Bytes(w.bytes.begin() + 1, w.bytes.end()), Bytes(w.values.begin(), w.values.end()));
  }
}

TEST(Settings, PowerCodeFollowsTheProfilesList) {
  struct Case {
    int32_t start, step, end;
    int32_t power;
    int code;  // -1: not in the list
  } cases[] = {
      {0, 3, 30, 9, 3},
      {20, -3, -1, -1, 7},
      {10, 5, 30, 9, -1},  // between two entries
      {0, 1, 300, 255, 255},
      {0, 1, 300, 256, -1},  // the list stops at 256 entries
      {-2147483647 - 1, 1, -2147483647 + 10, -2147483647 + 2, 3},  // no overflow on the way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.power);
    ModuleProfile p = Profile({});
    p.powerStart = c.start;
    p.powerStep = c.step;
    p.powerEnd = c.end;
    EXPECT_EQ(proto::PowerCode(p, c.power), c.code);
  }
}

TEST(Settings, RefusedWhenTheRequestCannotBeBuiltWhole) {
  struct Case {
    const char* name;
    std::function<void(ModuleProfile&, proto::SettingsTexts&)> change;
  } cases[] = {
      {"no serial rate selected", [](auto&, auto& t) { t.serialRate = ""; }},
      {"serial rate outside the table", [](auto&, auto& t) { t.serialRate = "115200"; }},
      {"no parity selected", [](auto&, auto& t) { t.parity = ""; }},
      {"parity compared exactly", [](auto&, auto& t) { t.parity = "none"; }},
      {"no radio rate selected", [](auto&, auto& t) { t.airRate = ""; }},
      {"no power selected", [](auto&, auto& t) { t.power = ""; }},
      {"power step 0", [](auto& p, auto&) { p.powerStep = 0; }},
      {"header of 247 bytes", [](auto& p, auto&) { p.headCount = 247; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleProfile p = Profile();
    proto::SettingsTexts t = kBothWays[0].texts;
    c.change(p, t);
    proto::WriteRequest w;
    w.baudCode = -5;
    EXPECT_FALSE(proto::BuildWriteRequest(p, t, w));
    EXPECT_TRUE(w.bytes.empty());
    EXPECT_EQ(w.baudCode, -5);
  }
  // 246 header bytes fill the 255-byte write buffer exactly.
  ModuleProfile p = Profile();
  p.headCount = 246;
  proto::WriteRequest w;
  ASSERT_TRUE(proto::BuildWriteRequest(p, kBothWays[0].texts, w));
  EXPECT_EQ(w.bytes.size(), 255u);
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

  // A byte equal to the tag in the module's own header comes first; the real tag is the last.
  Bytes reply{0x55, 0xc1, 0x10, 0xc1};
  reply.insert(reply.end(), settings.begin(), settings.end());
  const auto shown = proto::DecodeSettings(p, reply.data(), static_cast<int>(reply.size()));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].serialRate, "");  // 0x10 is no rate
  ExpectShown(shown[1], kBothWays[0].texts);

  // A tag inside the last eight bytes starts no set.
  Bytes tail = nine;
  tail.back() = 0xc1;
  EXPECT_EQ(proto::DecodeSettings(p, tail.data(), 9).size(), 1u);
}

TEST(Settings, CodesOutsideTheTablesShowEmpty) {
  const ModuleProfile p = Profile();
  const Bytes reply{0xc1, 0x06, 0x03, 0x00, 0xff, 0x00, 0x00, 0x00, 0x08};
  const auto shown = proto::DecodeSettings(p, reply.data(), 9);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].serialRate, "");
  EXPECT_EQ(shown[0].parity, "");
  EXPECT_EQ(shown[0].airRate, "");
  EXPECT_EQ(shown[0].power, "");
}

TEST(Settings, FrequencyText) {
  EXPECT_EQ(proto::FrequencyText(433, 0x05dc), "434.500");
  EXPECT_EQ(proto::FrequencyText(433, 0), "433.000");
  EXPECT_EQ(proto::FrequencyText(0, 65535), "65.535");
  EXPECT_EQ(proto::FrequencyText(-10, 1), "-9.999");
  EXPECT_EQ(proto::FrequencyText(2147483647, 65535), "2147483712.535");
}

}  // namespace
