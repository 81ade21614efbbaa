// The read and write buttons: their exchanges run on the worker, which holds the port once the
// module is found; what counts as a reply; the honest write; values checked before sending.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/LinkHarness.h"

namespace {

using Strings = std::vector<std::string>;
using Bytes = ScriptedSerial::Bytes;

constexpr int kPassWaitMs = 500;
const int kButtons[] = {res::IDC_OPEN, res::IDC_READ_INFO, res::IDC_READ_SETTINGS, res::IDC_WRITE};

// rate 9600, None, address 5, radio 9600, 434.500 MHz, channel 9, power 20
const Bytes kFound{3, 0, 5, 3, 0x05, 0xdc, 9, 7};

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Settings replies and whether each is a settings record (the tag 03 and eight bytes).
struct ReplyCase {
  const char* name;
  Bytes reply;
  bool record;
};
const Bytes kRecord{4, 1, 200, 5, 0x06, 0x1f, 200, 4};  // 19200 Even 200 38400 434.567 200 11
const ReplyCase kReplies[] = {
    {"noise", {0x55, 0x13, 0xfe, 0x00, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41}, false},
    {"a reply without tag", Cat({0xaa, 0x55}, kRecord), false},
    {"a tag with seven bytes", {0x03, 4, 1, 200, 5, 0x06, 0x1f, 200}, false},
    {"nothing", {}, false},
    {"a full record", SettingsReply(kRecord), true},
    {"a tag inside the header", Cat({0x03, 0x55}, SettingsReply(kRecord)), true},
};

struct Commands : ::testing::Test {
  LinkHarness h;

  // Opens with a module that answers, and lets the worker find it and begin to watch.
  void OpenReady(int search) {
    h.Start(ProfileText(search));
    h.serial.AddRule({IdentifyRequest(), IdentityReply("TM-433", "1.2", "SN0042")});
    // In search mode the module answers at 1200 None, the first combination, and says so.
    Bytes found = kFound;
    if (search == 1) found[proto::kRatePos] = 0;
    h.serial.AddRule({SettingsRequest(), SettingsReply(found)});
    h.dlg->OnOpenClose();
    if (search == 1) {
      ASSERT_EQ(h.clock.Step(), kPassWaitMs);
    }
    ASSERT_EQ(h.clock.Step(), 1000);
    ASSERT_EQ(h.clock.Step(), 700);
    ASSERT_EQ(h.clock.AwaitWait(), kPassWaitMs);  // watching from now on
    h.dispatcher.Pump();
    h.serial.ClearRules();
    h.serial.ClearLog();
    h.ui.log.clear();
    h.ui.textHistory.clear();
  }
  // Presses a button and lets each wait of its exchange pass, until the worker waits between
  // passes again. Returns the lengths of the exchange's waits.
  std::vector<int> Press(void (CTesmarDlg::*button)()) {
    (h.dlg.get()->*button)();
    std::vector<int> waits;
    for (int ms = h.clock.AwaitWait(); ms != kPassWaitMs; ms = h.clock.AwaitWait()) {
      if (ms < 0) {
        ADD_FAILURE() << "the worker stopped waiting";
        break;
      }
      h.clock.Release();
      waits.push_back(ms);
    }
    h.dispatcher.Pump();
    return waits;
  }
  bool ButtonsEnabled() {
    for (int id : kButtons) {
      if (!h.ui.control(id).enabled) return false;
    }
    return true;
  }
};

TEST_F(Commands, ReadInfoTakesAnyReply) {
  OpenReady(0);
  // Code page 936 text in the model field reaches the window as the same characters.
  h.serial.AddRule({IdentifyRequest(), IdentityReply("\xc4\xa3\xbf\xe9", "2.0", "X")});
  EXPECT_EQ(Press(&CTesmarDlg::OnReadInfo), std::vector<int>{1000});
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"找到模块", "读取成功"}));
  EXPECT_EQ(h.Text(res::IDC_MODEL), "模块");
  EXPECT_EQ(h.Text(res::IDC_VERSION), "2.0");

  // A short reply is an identity reply all the same: the fields it does not reach are empty.
  h.serial.ClearRules();
  h.serial.AddRule({IdentifyRequest(), {0x42, 0x42}});
  EXPECT_EQ(Press(&CTesmarDlg::OnReadInfo), std::vector<int>{1000});
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "读取成功");
  EXPECT_EQ(h.Text(res::IDC_MODEL), "");

  h.serial.ClearRules();
  h.serial.ClearLog();
  h.ui.SetText(res::IDC_MODEL, "M");
  EXPECT_EQ(Press(&CTesmarDlg::OnReadInfo), (std::vector<int>{1000, 700}));
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "读取失败");
  EXPECT_EQ(h.Text(res::IDC_MODEL), "M");  // fields keep their values
  // The exchange, which ends with the presence test as a silent one does, then the worker's
  // own presence test: never interleaved.
  EXPECT_EQ(h.serial.LogWithout({"read"}),
            (Strings{"flush 3 2", "write 3 aa 55 01", "flush 3 2", "write 3 aa 55 01",
                     "flush 3 1", "flush 3 1"}));
}

TEST_F(Commands, ReadSettingsTakesOnlyASettingsRecord) {
  OpenReady(0);
  for (const ReplyCase& c : kReplies) {
    SCOPED_TRACE(c.name);
    h.serial.ClearRules();
    if (!c.reply.empty()) h.serial.AddRule({SettingsRequest(), c.reply});
    h.ui.SetText(res::IDC_FREQ, "433.000");
    h.ui.SetText(res::IDC_ADDRESS, "0");
    const std::vector<int> waits = Press(&CTesmarDlg::OnReadSettings);
    EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), c.record ? "读取成功" : "读取失败");
    // A reply that is no record is asked for once more, as silence is.
    EXPECT_EQ(waits, c.record ? std::vector<int>{700} : (std::vector<int>{700, 700}));
    EXPECT_EQ(h.Text(res::IDC_FREQ), c.record ? "434.567" : "433.000");
    EXPECT_EQ(h.Text(res::IDC_ADDRESS), c.record ? "200" : "0");
    if (!c.record) continue;
    EXPECT_EQ(h.Selected(res::IDC_MODULE_BAUD), "19200");
    EXPECT_EQ(h.Selected(res::IDC_MODULE_PARITY), "Even");
    EXPECT_EQ(h.Selected(res::IDC_AIR_RATE), "38400");
    EXPECT_EQ(h.Text(res::IDC_CHANNEL), "200");
    EXPECT_EQ(h.Selected(res::IDC_POWER), "11");
    EXPECT_EQ(h.Selected(res::IDC_BAUD), "9600");  // fixed mode: the line's drop-downs stay
  }
}

// The probe needs a settings record as well: noise, or a module forwarding radio traffic,
// answers the identify request too, and must never show "找到模块".
TEST(Probe, FindsTheModuleOnlyWithASettingsRecord) {
  for (const ReplyCase& c : kReplies) {
    SCOPED_TRACE(c.name);
    LinkHarness h;
    h.Start(ProfileText(0));
    h.serial.AddRule({IdentifyRequest(), IdentityReply("TM-433", "1.2", "SN0042")});
    if (!c.reply.empty()) h.serial.AddRule({SettingsRequest(), c.reply});
    h.dlg->OnOpenClose();
    EXPECT_EQ(h.clock.Step(), 1000);
    EXPECT_EQ(h.clock.Step(), 700);
    if (!c.record) {
      EXPECT_EQ(h.clock.Step(), 700);  // asked once more
    }
    EXPECT_EQ(h.clock.AwaitWait(), kPassWaitMs);
    h.dispatcher.Pump();
    EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), c.record ? Strings{"找到模块"} : Strings{});
    EXPECT_EQ(h.Text(res::IDC_MODEL), c.record ? "TM-433" : "");
    EXPECT_EQ(h.Text(res::IDC_FREQ), c.record ? "434.567" : "0");
    h.dlg->OnOpenClose();
    ASSERT_TRUE(h.WorkerEnded());
  }
}

// A write counts only when the module then holds what was sent: its settings are read back, and
// what the window shows after a write is what they say, never the write's answer on its own.
TEST_F(Commands, WriteIsSuccessfulOnlyWhenTheModuleHoldsWhatWasSent) {
  // The window asks for 19200 Odd, address 0, 434.567 MHz.
  const Bytes sent{4, 2, 0, 3, 0x06, 0x1f, 9, 7};
  Bytes other = sent;
  other[proto::kChannelPos] = 10;
  const Bytes at4800{2, 0, 0, 3, 0x06, 0x1f, 9, 7};
  // Noise that carries a tag and eight bytes: no settings of the module's.
  const Bytes garbage{0x55, 0x03, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41};
  struct Case {
    const char* name;
    Bytes reply;     // the answer to the write
    Bytes readBack;  // the answer when the settings are read back (empty: none)
    const char* moduleText;
    std::string line;  // where the line goes: the module's rate and parity when it answered
    std::vector<int> waits;
    const char* channel;  // what the window shows afterwards
  } cases[] = {
      {"echo equal, and held", SettingsReply(sent), SettingsReply(sent), "写入成功",
       "line 3 13 11", {1000, 1000, 700}, "9"},
      {"echo equal, but the old values kept", SettingsReply(sent), SettingsReply(other),
       "写入失败", "line 3 13 11", {1000, 1000, 700}, "10"},
      {"echo differing", SettingsReply(other), SettingsReply(other), "写入失败", "line 3 13 11",
       {1000, 1000, 700}, "10"},
      {"answered at another rate", SettingsReply(at4800), SettingsReply(at4800), "写入失败",
       "line 3 10 3", {1000, 1000, 700}, "9"},
      // What the module then holds decides, whatever it answered.
      {"echo differing, yet held", SettingsReply(other), SettingsReply(sent), "写入失败",
       "line 3 13 11", {1000, 1000, 700}, "9"},
      // Its answer may still come, late, with the values sent: two read backs must agree.
      {"no answer to the write, but held", {}, SettingsReply(sent), "写入成功", "line 3 13 11",
       {1000, 1000, 700, 700}, "9"},
      // Nothing read back: the module may hold the values, and the window says so.
      {"no answer at all", {}, {}, "可能已写入", "line 3 13 11", {1000, 1000, 700, 700}, "9"},
      {"noise with a tag, then silence", garbage, {}, "可能已写入", "line 3 13 11",
       {1000, 1000, 700, 700}, "9"},
  };
  OpenReady(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.serial.ClearRules();
    h.serial.ClearLog();
    h.ui.textHistory.clear();
    h.ui.SetText(res::IDC_FREQ, "434.567");
    h.ui.SelectIndex(res::IDC_MODULE_BAUD, 4);    // 19200
    h.ui.SelectIndex(res::IDC_MODULE_PARITY, 2);  // Odd
    h.ui.SetText(res::IDC_ADDRESS, " 0 ");        // blanks around a number are allowed
    h.ui.SetText(res::IDC_CHANNEL, "9");
    const Bytes request = Cat({0xaa, 0x55, 0x02}, sent);
    if (!c.reply.empty()) h.serial.AddRule({request, c.reply});
    if (!c.readBack.empty()) h.serial.AddRule({SettingsRequest(), c.readBack});
    EXPECT_EQ(Press(&CTesmarDlg::OnWriteSettings), c.waits);
    Strings expected{"flush 3 2", "write 3 " + HexBytes(request.data(), 11), c.line};
    for (size_t i = 2; i < c.waits.size(); ++i) {
      expected.insert(expected.end(), {"flush 3 2", "write 3 aa 55 03"});
    }
    if (c.readBack.empty()) expected.push_back("flush 3 1");  // silent: is the device there?
    expected.push_back("flush 3 1");
    EXPECT_EQ(h.serial.LogWithout({"read"}), expected);
    EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"写入中...", c.moduleText}));
    EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), Strings{"串口设置成功"});
    EXPECT_EQ(h.Text(res::IDC_CHANNEL), c.channel);
    // Fixed mode: the line's drop-downs keep showing the old rate.
    EXPECT_EQ(h.Selected(res::IDC_BAUD), "9600");
    EXPECT_TRUE(ButtonsEnabled());
  }
  EXPECT_EQ(h.dlg->serial().baudCode, 13);
  EXPECT_EQ(h.dlg->serial().parityCode, 0x08);
  EXPECT_EQ(h.dlg->serial().dataBitsCode, 3);
}

TEST_F(Commands, WriteInSearchModeMovesTheLineDropDownsToo) {
  OpenReady(1);
  h.ui.SelectIndex(res::IDC_MODULE_BAUD, 5);    // 38400
  h.ui.SelectIndex(res::IDC_MODULE_PARITY, 1);  // Even
  Press(&CTesmarDlg::OnWriteSettings);          // the module does not answer
  EXPECT_EQ(h.Selected(res::IDC_BAUD), "38400");
  EXPECT_EQ(h.Selected(res::IDC_PARITY), "Even");
  const Strings log = h.serial.LogWithout({"read", "flush"});
  EXPECT_NE(std::find(log.begin(), log.end(), "line 3 14 27"), log.end());
  EXPECT_EQ(log.back(), "write 3 aa 55 03");  // read back at the new line
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"写入中...", "可能已写入"}));
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), Strings{"串口设置成功"});
  EXPECT_EQ(h.ui.control(res::IDC_PORT_STATUS).toolTip, "串口已改用模块的新设置：38400 8E1");
  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.WorkerEnded());
}

TEST_F(Commands, WriteFailures) {
  OpenReady(0);
  // Not accepted whole by the line: nothing waited for, the line stays.
  h.serial.SetWriteAccepts(3);
  EXPECT_TRUE(Press(&CTesmarDlg::OnWriteSettings).empty());
  EXPECT_EQ(h.serial.Count("line"), 0);
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), Strings{"写入失败"});
  EXPECT_TRUE(h.Texts(res::IDC_PORT_STATUS).empty());

  // The line refused while the device is there: the module took the values all the same.
  h.serial.SetWriteAccepts(-1);
  h.serial.SetLineResult(-1);
  h.ui.textHistory.clear();
  h.serial.AddRule({Cat({0xaa, 0x55, 0x02}, kFound), SettingsReply(kFound)});
  Press(&CTesmarDlg::OnWriteSettings);
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), Strings{"串口设置失败"});
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"写入中...", "写入成功"}));
  EXPECT_TRUE(h.dlg->portOpen());
}

// The port lost once the write request went out: the module may have taken the values, and the
// window says so, as tesmar-cli does, also once the port is given up.
TEST_F(Commands, AWriteThatALostPortCutShortMayHaveBeenTaken) {
  OpenReady(0);
  h.ui.SetText(res::IDC_FREQ, "434.567");
  h.dlg->OnWriteSettings();
  EXPECT_EQ(h.clock.AwaitWait(), 1000);  // the request is out; its answer is awaited
  const Strings sent = h.serial.LogWithout({"read", "flush"});
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().rfind("write 3 aa 55 02", 0), 0u) << sent.back();
  h.serial.Unplug();
  h.clock.Release();
  for (int i = 0; i < 5; ++i) {  // until the worker waits to report the port list stale
    const int ms = h.clock.AwaitWait();
    if (ms < 0) break;
    h.clock.Release();
    if (ms == modlink::kRefreshDelayMs) break;
  }
  ASSERT_TRUE(h.WorkerEnded());
  h.dispatcher.Pump();
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"写入中...", "可能已写入"}));
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "可能已写入");
  EXPECT_EQ(h.ui.control(res::IDC_MODULE_STATUS).toolTip,
            "写入未确认：写入请求已发出，模块可能已保存新设置。请读取设置查看模块现在的设置。");
  EXPECT_EQ(h.Text(res::IDC_PORT_STATUS), "串口已关闭");
}

// While a button's exchange runs, the buttons and 打开/关闭 are locked and "写入中..." shows.
TEST_F(Commands, ButtonsAreLockedWhileTheExchangeRuns) {
  OpenReady(0);
  h.dlg->OnWriteSettings();
  EXPECT_FALSE(ButtonsEnabled());
  EXPECT_EQ(h.clock.AwaitWait(), 1000);
  h.dispatcher.Pump();
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "写入中...");
  EXPECT_FALSE(ButtonsEnabled());
  EXPECT_TRUE(h.ui.control(res::IDC_PORT).enabled);  // fixed mode: the line stays open to change
  h.clock.Release();
  EXPECT_EQ(h.clock.Step(), 1000);
  EXPECT_EQ(h.clock.Step(), 700);  // the settings read back, twice
  h.dispatcher.Pump();
  EXPECT_FALSE(ButtonsEnabled());
  EXPECT_EQ(h.clock.Step(), 700);
  EXPECT_EQ(h.clock.AwaitWait(), kPassWaitMs);
  h.dispatcher.Pump();
  EXPECT_TRUE(ButtonsEnabled());
}

TEST_F(Commands, ButtonsWithoutAnOpenPortFailAtOnce) {
  h.Start(ProfileText(0));
  h.dlg->OnReadInfo();
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "读取失败");
  h.dlg->OnReadSettings();
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "读取失败");
  h.dlg->OnWriteSettings();
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "写入失败");
  EXPECT_TRUE(h.serial.Log().empty());
  EXPECT_TRUE(h.clock.Waits().empty());
  EXPECT_TRUE(ButtonsEnabled());
}

// A refused value: nothing is sent; label 1006 and the field say which value and what it may be;
// the field stays marked until its text changes.
TEST(WriteValues, AreCheckedBeforeSending) {
  struct Case {
    int control;
    std::string text;  // a text for an edit field; for a drop-down, empty leaves no selection
    const char* why;   // empty: accepted
  } cases[] = {
      {res::IDC_ADDRESS, "abc", "模块地址：应为 0 到 255 之间的整数"},
      {res::IDC_ADDRESS, "300", "模块地址：应为 0 到 255 之间的整数"},
      {res::IDC_ADDRESS, " 255 ", ""},
      {res::IDC_CHANNEL, "-1", "频道号：应为 0 到 255 之间的整数"},
      {res::IDC_CHANNEL, "12", ""},
      {res::IDC_FREQ, "498.536", "载波频率：应为 433.000 到 498.535 之间的数 (MHz)，步进 0.001"},
      {res::IDC_FREQ, "432", "载波频率：应为 433.000 到 498.535 之间的数 (MHz)，步进 0.001"},
      {res::IDC_FREQ, "433.4995", "载波频率：应为 433.000 到 498.535 之间的数 (MHz)，步进 0.001"},
      {res::IDC_FREQ, "433.5000", ""},
      {res::IDC_FREQ, "498.535", ""},
      {res::IDC_MODULE_BAUD, "", "串口速率：请从列表中选择 1200、2400、4800、9600、19200 或 38400"},
      {res::IDC_MODULE_PARITY, "", "奇偶校验：请从列表中选择 None、Even 或 Odd"},
      {res::IDC_AIR_RATE, "", "射频速率：请从列表中选择 1200、2400、4800、9600、19200 或 38400"},
      {res::IDC_POWER, "", "发射功率：请从列表中选择 -1、2、5、8、11、14、17 或 20 (dBm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + " '" + c.text + "'");
    LinkHarness g;
    g.Start(ProfileText(0));
    g.ui.SetText(res::IDC_FREQ, "433.500");  // the window's first "0" lies below 433 MHz
    const bool edit = c.control == res::IDC_ADDRESS || c.control == res::IDC_CHANNEL ||
                      c.control == res::IDC_FREQ;
    if (edit) {
      g.ui.SetText(c.control, c.text);
    } else {
      g.ui.SelectIndex(c.control, -1);
    }
    g.dlg->OnWriteSettings();  // the port is closed: an accepted write fails only there
    EXPECT_TRUE(g.serial.Log().empty());
    EXPECT_EQ(g.Text(res::IDC_MODULE_STATUS), "写入失败");
    EXPECT_EQ(g.ui.control(res::IDC_MODULE_STATUS).toolTip, c.why);
    EXPECT_EQ(g.ui.control(c.control).marked, *c.why != '\0');
    EXPECT_EQ(g.ui.control(c.control).toolTip, c.why);
    if (*c.why == '\0') continue;
    // The mark goes with the next change of the field's text.
    if (edit) {
      g.ui.SetText(c.control, c.text + "0");
    } else {
      g.ui.SelectIndex(c.control, 0);
    }
    EXPECT_FALSE(g.ui.control(c.control).marked);
    EXPECT_EQ(g.ui.control(c.control).toolTip, "");
  }
}

TEST_F(Commands, SeveralRefusedValuesAreAllNamedAndAcceptedOnesGoOut) {
  OpenReady(0);
  h.ui.SetText(res::IDC_ADDRESS, "abc");
  h.ui.SetText(res::IDC_CHANNEL, "300");
  h.dlg->OnWriteSettings();
  EXPECT_TRUE(h.serial.Log().empty());
  EXPECT_TRUE(ButtonsEnabled());
  EXPECT_EQ(h.ui.control(res::IDC_MODULE_STATUS).toolTip,
            "模块地址：应为 0 到 255 之间的整数\n频道号：应为 0 到 255 之间的整数");
  EXPECT_TRUE(h.ui.control(res::IDC_ADDRESS).marked);
  EXPECT_TRUE(h.ui.control(res::IDC_CHANNEL).marked);

  // Corrected: the write goes out with the values, and the next status clears the tool tip.
  h.ui.SetText(res::IDC_ADDRESS, "7");
  h.ui.SetText(res::IDC_CHANNEL, "255");
  h.serial.ClearLog();
  h.serial.AddRule({Cat({0xaa, 0x55, 0x02}, {3, 0, 7, 3, 5, 0xdc, 0xff, 7}),
                    SettingsReply({3, 0, 7, 3, 5, 0xdc, 0xff, 7})});
  h.serial.AddRule({SettingsRequest(), SettingsReply({3, 0, 7, 3, 5, 0xdc, 0xff, 7})});
  Press(&CTesmarDlg::OnWriteSettings);
  EXPECT_EQ(h.serial.LogWithout({"read", "flush"})[0], "write 3 aa 55 02 03 00 07 03 05 dc ff 07");
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "写入成功");
  EXPECT_EQ(h.ui.control(res::IDC_MODULE_STATUS).toolTip, "");
  EXPECT_FALSE(h.ui.control(res::IDC_ADDRESS).marked);
}

// The profile itself cannot carry a write: the tool tip says so.
TEST(WriteRefused, ByTheProfile) {
  std::string head = "Head=";
  for (int i = 0; i < 247; ++i) head += "1 ";
  for (const std::string& profile :
       {ProfileText(0) + "PowerStep=0\r\n", ProfileText(0) + head + "\r\n"}) {
    LinkHarness g;
    g.Start(profile);
    g.ui.SetText(res::IDC_FREQ, "433.500");
    g.dlg->OnWriteSettings();
    EXPECT_TRUE(g.serial.Log().empty());
    EXPECT_EQ(g.Texts(res::IDC_MODULE_STATUS), Strings{"写入失败"});
    EXPECT_EQ(g.ui.control(res::IDC_MODULE_STATUS).toolTip,
              "型号文件无法用于写入：帧头过长，或 PowerStep 为 0");
  }
}

// A button pressed during the search runs before the next combination is tried.
TEST_F(Commands, ButtonDuringTheSearchRunsBetweenCombinations) {
  h.Start(ProfileText(1));
  h.dlg->OnOpenClose();
  ASSERT_EQ(h.clock.Step(), kPassWaitMs);
  ASSERT_EQ(h.clock.AwaitWait(), 1000);  // identify at 1200 None
  h.dlg->OnReadSettings();
  h.serial.ClearLog();
  for (int expected : {1000, 700, 700, 700}) ASSERT_EQ(h.clock.Step(), expected);
  ASSERT_EQ(h.clock.AwaitWait(), 1000);  // identify at 1200 Even
  h.dispatcher.Pump();
  EXPECT_EQ(h.serial.LogWithout({"read"}),
            (Strings{"flush 3 2", "write 3 aa 55 01", "flush 3 1",  // 1200 None, second try
                     "flush 3 2", "write 3 aa 55 03", "flush 3 2", "write 3 aa 55 03",
                     "flush 3 1",  // the button's exchange
                     "line 3 7 27", "flush 3 2", "write 3 aa 55 01"}));  // 1200 Even
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "读取失败");
  EXPECT_TRUE(ButtonsEnabled());
  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.WorkerEnded());
}

}  // namespace
