// The values of a write, checked against the module type's profile before anything is sent:
// --set KEY=VALUE and the module settings of a saved settings file.
#include "cli/Changes.h"

#include <gtest/gtest.h>

#include <fstream>

#include "config/Gbk.h"
#include "tests/support/TempDir.h"

namespace {

// 433 MHz base, powers -1 to 20 dBm in steps of 3 (codes 0..7).
ModuleProfile T433() {
  ModuleProfile p;
  p.freqStart = 433;
  p.powerStart = -1;
  p.powerStep = 3;
  p.powerEnd = 20;
  return p;
}
// 470 MHz base, powers 0 to 21 dBm in steps of 3.
ModuleProfile S470() {
  ModuleProfile p = T433();
  p.freqStart = 470;
  p.powerStart = 0;
  p.powerEnd = 21;
  return p;
}

using Bytes = std::vector<int>;  // position, value pairs; empty for a refused value

struct Case {
  const char* key;
  const char* value;
  Bytes set;  // the bytes it sets: position, value, position, value ...
  ModuleProfile profile = T433();
};

TEST(Values, EachKeyIsCheckedAgainstItsListOrRange) {
  const Case cases[] = {
      {"baud", "19200", {proto::kRatePos, 4}},
      {"BAUD", "1200", {proto::kRatePos, 0}},
      {"baud", "1234", {}},
      {"baud", "9600.0", {}},
      {"baud", "", {}},
      {"parity", "odd", {proto::kParityPos, 2}},
      {"parity", "Mark", {}},
      {"address", "255", {proto::kAddressPos, 255}},
      {"address", "256", {}},
      {"address", "-1", {}},
      {"address", "12.5", {}},
      {"air-rate", "38400", {proto::kAirRatePos, 5}},
      {"air-rate", "115200", {}},
      {"freq", "434.567", {proto::kFreqHighPos, 0x06, proto::kFreqLowPos, 0x1F}},
      {"freq", "433.001", {proto::kFreqHighPos, 0, proto::kFreqLowPos, 1}},
      {"freq", "498.535", {proto::kFreqHighPos, 0xFF, proto::kFreqLowPos, 0xFF}},
      {"freq", "498.536", {}},
      // Whole kHz only: a finer value is refused, not cut; zeros below 1 kHz are no finer.
      {"freq", "433.4995", {}},
      {"freq", "433.49900", {proto::kFreqHighPos, 0x01, proto::kFreqLowPos, 0xF3}},
      {"freq", "432.999", {}},
      {"freq", "4.34e2", {}},
      {"freq", "434MHz", {}},
      {"freq", "471", {proto::kFreqHighPos, 0x03, proto::kFreqLowPos, 0xE8}, S470()},
      {"channel", "200", {proto::kChannelPos, 200}},
      {"channel", "x", {}},
      {"power", "20", {proto::kPowerPos, 7}},
      {"power", "-1", {proto::kPowerPos, 0}},
      {"power", "4", {}},
      {"power", "20dBm", {}},
      {"power", "21", {proto::kPowerPos, 7}, S470()},
      {"power", "20", {}, S470()},
      {"volume", "3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    cli::Changes changes;
    std::string error;
    const bool accepted = cli::AddSetting(c.profile, c.key, c.value, changes, error);
    EXPECT_EQ(accepted, !c.set.empty()) << error;
    if (!accepted) {
      // One line that names what was refused and what is accepted.
      EXPECT_NE(error.find(c.key), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
      EXPECT_TRUE(changes.empty());
      continue;
    }
    // The bytes it sets, and no others.
    const proto::Record untouched{0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
    proto::Record expected = untouched;
    for (size_t i = 0; i < c.set.size(); i += 2) expected[c.set[i]] = static_cast<uint8_t>(c.set[i + 1]);
    EXPECT_EQ(changes.ApplyTo(untouched), expected);
  }
}

TEST(Values, ChangesKeepTheSettingsTheyDoNotName) {
  cli::Changes changes;
  std::string error;
  ASSERT_TRUE(cli::AddSetting(T433(), "channel", "5", changes, error));
  ASSERT_TRUE(cli::AddSetting(T433(), "channel", "6", changes, error));  // the later one wins
  const proto::Record module{3, 0, 9, 3, 1, 0xF4, 0, 7};
  EXPECT_EQ(changes.ApplyTo(module), (proto::Record{3, 0, 9, 3, 1, 0xF4, 6, 7}));
}

class SavedFile : public ::testing::Test {
 protected:
  TempDir dir;
  std::string Put(const std::string& bytes) {
    const std::string path = dir.path() + "Tesmar.ini";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(SavedFile, TakesTheModuleSettingsAsTheWindowWritesThem) {
  const std::string path = Put(
      "SerialPortNum=COM3\r\nSerialPortBaud=1200\r\nModuleBaud=19200\r\nModuleParity=Even\r\n"
      "ModuleSpeed=2400\r\nModuleChannelNumber=1\r\nModuleChannelNumber=12\r\n"
      "ModuleCarrierFrequency=434.5\r\nModuleAddress=7\r\nModuleTxPower=14\r\nOther=1\r\n");
  cli::Changes changes;
  std::string error;
  ASSERT_TRUE(cli::AddSavedFile(T433(), path, changes, error)) << error;
  // The serial line keys stay out; the last of two lines wins.
  EXPECT_EQ(changes.ApplyTo({}), (proto::Record{4, 1, 7, 1, 0x05, 0xDC, 12, 5}));
}

// A byte-order mark before the first key, lines ended by a CR alone, a CR doubled before the LF:
// the file is read as its editor meant it.
TEST_F(SavedFile, ReadsTheFileAsItsEditorMeantIt) {
  const char* files[] = {
      "\xEF\xBB\xBFModuleChannelNumber=6\r\nModuleAddress=7\r\n",
      "ModuleChannelNumber=6\rModuleAddress=7\r",
      "ModuleChannelNumber=6\r\r\nModuleAddress=7\r\r\n",
      "\xEF\xBB\xBFModuleChannelNumber=6\rModuleAddress=7",
  };
  for (const char* bytes : files) {
    SCOPED_TRACE(bytes);
    cli::Changes changes;
    std::string error;
    ASSERT_TRUE(cli::AddSavedFile(T433(), Put(bytes), changes, error)) << error;
    EXPECT_EQ(changes.ApplyTo({}), (proto::Record{0, 0, 7, 0, 0, 0, 6, 0}));
  }
}

TEST_F(SavedFile, RefusesWhatCannotBeWritten) {
  cli::Changes changes;
  std::string error;
  EXPECT_FALSE(cli::AddSavedFile(T433(), dir.path() + "missing.ini", changes, error));
  EXPECT_NE(error.find("missing.ini"), std::string::npos);

  // The file of a fresh start holds a frequency of 0, below this type's range.
  const std::string path = Put("ModuleBaud=9600\r\nModuleCarrierFrequency=0\r\n");
  EXPECT_FALSE(cli::AddSavedFile(T433(), path, changes, error));
  EXPECT_NE(error.find("ModuleCarrierFrequency=0"), std::string::npos) << error;

  // A value in code page 936 is shown in UTF-8.
  Put("ModuleParity=" + Utf8ToGbk("偶") + "\r\n");
  EXPECT_FALSE(cli::AddSavedFile(T433(), path, changes, error));
  EXPECT_NE(error.find("ModuleParity=偶"), std::string::npos) << error;
}

}  // namespace
