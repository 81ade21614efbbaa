// The window and tesmar-cli read a module the same way: for module types whose power lists rise
// from -1 or from 0 dBm or fall, the settings that a module reports show the same values in the
// window's controls as in `tesmar-cli info --json`, field by field. And every power entry that
// the window writes reads back as the same entry. A port that permission keeps closed is told
// the same way by both: who may open it and what to do.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "cli/Cli.h"
#include "link/Settings.h"
#include "tests/support/CliDoubles.h"
#include "tests/support/LinkHarness.h"

namespace {

using Bytes = ScriptedSerial::Bytes;

std::string Profile(int powerStart, int powerStep, int powerEnd) {
  return "Search=0\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=470\r\n"
         "PowerStart=" + std::to_string(powerStart) + "\r\nPowerStep=" +
         std::to_string(powerStep) + "\r\nPowerEnd=" + std::to_string(powerEnd) + "\r\n";
}

struct Case {
  const char* name;
  std::string profile;
  proto::Record record;
  settings::Texts shown;  // what both faces show; empty: no value
};
const Case kCases[] = {
    {"-1..20, power index 1", Profile(-1, 3, 20), {3, 0, 5, 3, 0x05, 0xdc, 9, 1},
     {"9600", "None", "5", "9600", "471.500", "9", "2"}},
    {"0..21, power index 1", Profile(0, 3, 21), {3, 0, 5, 3, 0x05, 0xdc, 9, 1},
     {"9600", "None", "5", "9600", "471.500", "9", "3"}},
    {"0..21, power index 7", Profile(0, 3, 21), {5, 2, 255, 0, 0, 0, 0, 7},
     {"38400", "Odd", "255", "1200", "470.000", "0", "21"}},
    {"20..-1, power index 2", Profile(20, -3, -1), {0, 1, 0, 5, 0xff, 0xff, 255, 2},
     {"1200", "Even", "0", "38400", "535.535", "255", "14"}},
    {"a power code past the profile's list", Profile(0, 3, 9), {3, 0, 1, 3, 0, 1, 2, 5},
     {"9600", "None", "1", "9600", "470.001", "2", ""}},
};

// The window: the module found at the opening, its settings in the controls.
settings::Texts WindowShows(const Case& c) {
  LinkHarness h;
  h.Start(c.profile);
  h.serial.AddRule({IdentifyRequest(), IdentityReply("M", "V", "S")});
  h.serial.AddRule({SettingsRequest(), SettingsReply(Bytes(c.record.begin(), c.record.end()))});
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.Step(), 1000);
  EXPECT_EQ(h.clock.Step(), 700);
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  h.dispatcher.Pump();
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "找到模块");
  settings::Texts shown;
  for (const settings::Setting& s : settings::All()) {
    shown[static_cast<size_t>(s.id)] =
        settings::Listed(s.id) ? h.Selected(s.control) : h.Text(s.control);
  }
  return shown;
}

// tesmar-cli with a port double on COM3, its module answering as serial does.
int RunCli(const std::vector<std::string>& args, const std::string& profile, ScriptedSerial& serial,
           std::string& output) {
  TempDir dir;
  std::ofstream(dir.path() + "T1.ini", std::ios::binary) << profile;
  std::ofstream(dir.path() + "tty", std::ios::binary) << "";
  Ports ports;
  ports.Add(3, dir.path() + "tty");
  ManualClock clock;
  clock.RunFree();
  serial.UseClock(&clock);
  std::ostringstream out, err;
  cli::System system;
  system.ports = &ports;
  system.makeSerial = [&serial](const PortEnumerator&) { return std::make_unique<Borrowed>(serial); };
  system.clock = &clock;
  system.out = &out;
  system.err = &err;
  std::vector<std::string> all = args;
  all.insert(all.end(), {"--port", "COM3", "--config-dir", dir.path(), "--type", "T1"});
  const int status = cli::Run(all, system);
  output = out.str() + err.str();
  return status;
}

// tesmar-cli info --json: the values of its settings object, null as empty.
settings::Texts CliReports(const Case& c) {
  ScriptedSerial serial;
  serial.AddRule({IdentifyRequest(), IdentityReply("M", "V", "S")});
  serial.AddRule({SettingsRequest(), SettingsReply(Bytes(c.record.begin(), c.record.end()))});
  std::string json;
  EXPECT_EQ(RunCli({"info", "--json"}, c.profile, serial, json), 0) << json;
  settings::Texts reported;
  for (const settings::Setting& s : settings::All()) {
    std::smatch m;
    const std::regex field("\"" + std::string(s.jsonKey) + "\":(null|\"([^\"]*)\"|([-0-9.]+))");
    const std::string settingsPart = json.substr(json.find("\"settings\":"));
    EXPECT_TRUE(std::regex_search(settingsPart, m, field)) << s.jsonKey << " in " << json;
    reported[static_cast<size_t>(s.id)] = m[2].matched ? m[2].str() : m[3].str();
  }
  return reported;
}

TEST(FacesAgree, OnEverySettingForEveryPowerList) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowShows(c), c.shown);
    EXPECT_EQ(CliReports(c), c.shown);
  }
}

// A record whose codes stand outside the protocol's tables is noise to both: the window finds no
// module, and tesmar-cli reports a short reply.
TEST(FacesAgree, NeitherTakesCodesOutsideTheTables) {
  const std::string profile = Profile(0, 3, 21);
  const Bytes odd{6, 3, 1, 9, 0, 1, 2, 8};
  ScriptedSerial serial;
  serial.AddRule({IdentifyRequest(), IdentityReply("M", "V", "S")});
  serial.AddRule({SettingsRequest(), SettingsReply(odd)});
  std::string json;
  EXPECT_EQ(RunCli({"info", "--json"}, profile, serial, json), 1) << json;
  EXPECT_NE(json.find("\"error\":\"short-reply\""), std::string::npos) << json;

  LinkHarness h;
  h.Start(profile);
  h.serial.AddRule({IdentifyRequest(), IdentityReply("M", "V", "S")});
  h.serial.AddRule({SettingsRequest(), SettingsReply(odd)});
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.Step(), 1000);
  EXPECT_EQ(h.clock.Step(), 700);
  EXPECT_EQ(h.clock.Step(), 700);  // the retry: no record yet
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  h.dispatcher.Pump();
  EXPECT_NE(h.Text(res::IDC_MODULE_STATUS), "找到模块");
}

// Each entry of the power list goes to the module as its code and comes back as the same entry,
// in the answer to the write and when read again.
TEST(FacesAgree, EveryPowerEntryWrittenReadsBackTheSame) {
  for (const std::string& profile : {Profile(-1, 3, 20), Profile(0, 3, 21), Profile(20, -3, -1)}) {
    SCOPED_TRACE(profile);
    LinkHarness h;
    h.Start(profile);
    const Bytes found{3, 0, 5, 3, 0x05, 0xdc, 9, 0};
    h.serial.AddRule({IdentifyRequest(), IdentityReply("M", "V", "S")});
    h.serial.AddRule({SettingsRequest(), SettingsReply(found)});
    h.dlg->OnOpenClose();
    for (int ms : {1000, 700}) ASSERT_EQ(h.clock.Step(), ms);
    ASSERT_EQ(h.clock.AwaitWait(), 500);
    h.dispatcher.Pump();
    const std::vector<std::string> entries = h.ui.entries(res::IDC_POWER);
    ASSERT_EQ(entries.size(), 8u);
    for (size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(entries[i]);
      Bytes record = found;
      record[proto::kPowerPos] = static_cast<uint8_t>(i);
      Bytes write{0xaa, 0x55, 0x02};
      write.insert(write.end(), record.begin(), record.end());
      h.serial.ClearRules();
      h.serial.AddRule({write, SettingsReply(record)});
      h.serial.AddRule({SettingsRequest(), SettingsReply(record)});
      h.ui.SelectIndex(res::IDC_POWER, static_cast<int>(i));
      h.dlg->OnWriteSettings();
      for (int ms : {1000, 1000, 700}) ASSERT_EQ(h.clock.Step(), ms);  // and read back
      ASSERT_EQ(h.clock.AwaitWait(), 500);
      h.dispatcher.Pump();
      EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "写入成功");
      EXPECT_EQ(h.Selected(res::IDC_POWER), entries[i]);

      h.ui.SelectIndex(res::IDC_POWER, -1);
      h.dlg->OnReadSettings();
      ASSERT_EQ(h.clock.Step(), 700);
      ASSERT_EQ(h.clock.AwaitWait(), 500);
      h.dispatcher.Pump();
      EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "读取成功");
      EXPECT_EQ(h.Selected(res::IDC_POWER), entries[i]);
    }
    h.dlg->OnOpenClose();
    ASSERT_TRUE(h.WorkerEnded());
  }
}

// Permission denied: the sentence names a group only when that group may read and write the
// device and a user may join it; else it says who may, and to ask the administrator. The window's
// tool tip of its port status and tesmar-cli's text say the same (in the window's Chinese), and
// the JSON's detail says it in English.
TEST(FacesAgree, OnWhoMayOpenADevice) {
  const std::string where = "没有权限打开/dev/ttyUSB0：";
  const std::string admin = "。请联系管理员把设备交给 dialout 等用户组，例如用一条 udev 规则。";
  const std::string adminEn =
      ". Ask the administrator to give the device to a group such as dialout, for instance with "
      "a udev rule.";
  const std::string join = where + "用户必须属于“dialout”组，加入后需重新登录。";
  const std::string joinEn = "the user must belong to the group “dialout” and log in again after "
                             "joining it.";
  const std::string check = where + "请检查设备的访问权限。";
  const std::string checkEn = "check the device's access rights.";
  const struct {
    SerialLibrary::Access access;
    std::string zh, en;  // en: after "No permission to open /dev/ttyUSB0: "
  } cases[] = {
      {{true, "root", "dialout", false, 'c', 0660}, join, joinEn},
      {{true, "root", "dialout", false, 'c', 0664}, join, joinEn},
      {{true, "root", "root", true, 'c', 0600},
       where + "只有它的所有者“root”可以打开它（crw------- root root）" + admin,
       "only its owner “root” may open it (crw------- root root)" + adminEn},
      {{true, "uucp", "uucp", false, 'c', 0600},
       where + "只有它的所有者“uucp”可以打开它（crw------- uucp uucp）" + admin,
       "only its owner “uucp” may open it (crw------- uucp uucp)" + adminEn},
      // The group may only read: joining it would not do.
      {{true, "root", "dialout", false, 'c', 0640},
       where + "只有它的所有者“root”可以打开它（crw-r----- root dialout）" + admin,
       "only its owner “root” may open it (crw-r----- root dialout)" + adminEn},
      // The system's own group: nobody is to join it.
      {{true, "root", "root", true, 'c', 0660},
       where + "只有它的所有者和系统组“root”可以打开它（crw-rw---- root root）" + admin,
       "only its owner and the system's group “root” may open it (crw-rw---- root root)" + adminEn},
      // Everyone may, by the bits: something else refused it.
      {{true, "root", "dialout", false, 'c', 0666}, check, checkEn},
      {{}, check, checkEn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.en);
    const SerialLibrary::OpenFailure failure{SerialLibrary::OpenError::Permission, "/dev/ttyUSB0",
                                             c.access, "Permission denied"};
    LinkHarness h;
    h.Start(ProfileText(0));
    h.serial.SetOpenFailure(failure);
    h.dlg->OnOpenClose();
    EXPECT_EQ(h.ui.control(res::IDC_PORT_STATUS).toolTip, c.zh);
    EXPECT_FALSE(h.dlg->portOpen());

    ScriptedSerial serial;
    serial.SetOpenFailure(failure);
    std::string shown;
    EXPECT_EQ(RunCli({"info", "--lang", "zh_CN"}, ProfileText(0), serial, shown), 3);
    EXPECT_EQ(shown, "COM3  -  -  没有权限（" + c.zh + "）\n");
    EXPECT_EQ(RunCli({"info", "--json"}, ProfileText(0), serial, shown), 3);
    EXPECT_NE(shown.find("\"error\":\"permission\",\"detail\":\"No permission to open /dev/ttyUSB0: " +
                         c.en + "\""), std::string::npos) << shown;
  }
}

}  // namespace
