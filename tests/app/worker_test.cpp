// The worker's three modes, through the in-memory controls, a scripted module and a driven
// clock: the status texts, the drop-downs' selections, the port calls and the waits, in order.
#include <gtest/gtest.h>

#include "tests/support/LinkHarness.h"

namespace {

using Strings = std::vector<std::string>;
using Bytes = ScriptedSerial::Bytes;

// rate 9600, None, address 5, radio 9600, 434.500 MHz, channel 9, power 20
const Bytes kSettings{3, 0, 5, 3, 0x05, 0xdc, 9, 7};
constexpr int kModeNone8N1 = 0x00 | 3, kModeEven = 0x18 | 3, kModeOdd = 0x08 | 3;

struct Worker : ::testing::Test {
  LinkHarness h;
  void Answer(const Bytes& settings = kSettings, int baudCode = -1, int mode = -1) {
    h.serial.AddRule({IdentifyRequest(), IdentityReply("TM-433", "1.2", "SN0042"), baudCode, mode});
    h.serial.AddRule({SettingsRequest(), SettingsReply(settings), baudCode, mode});
  }
  // What happened to the four line drop-downs that the search drives.
  Strings LineLog() {
    return h.LogOf({res::IDC_BAUD, res::IDC_PARITY, res::IDC_DATABITS, res::IDC_STOPBITS});
  }
  // They are locked at the opening, then show the given selections.
  static Strings Locked(const Strings& selections) {
    Strings all{"1009:disable", "1023:disable", "1010:disable", "1011:disable"};
    all.insert(all.end(), selections.begin(), selections.end());
    return all;
  }
};

// After an exchange that ran its whole wait, the line is looked at (read) before the next request
// for what that exchange may have left on it.
const Strings kOneExchangePair{"flush 3 2", "write 3 aa 55 01", "read 3 48",
                               "read 3 0", "flush 3 2", "write 3 aa 55 03", "read 3 9"};

TEST_F(Worker, FixedModeFindsTheModuleThenWatchesThePort) {
  h.Start(ProfileText(0));
  Answer();
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.Step(), 1000);
  EXPECT_EQ(h.clock.Step(), 700);
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  h.dispatcher.Pump();

  Strings expected{"open 3", "line 3 12 3"};
  expected.insert(expected.end(), kOneExchangePair.begin(), kOneExchangePair.end());
  EXPECT_EQ(h.serial.Log(), expected);
  EXPECT_EQ(h.Texts(res::IDC_OPEN), Strings{"关闭 (&C)"});
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), Strings{"串口已打开"});
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), Strings{"找到模块"});
  EXPECT_EQ(h.Text(res::IDC_MODEL), "TM-433");
  EXPECT_EQ(h.Text(res::IDC_VERSION), "1.2");
  EXPECT_EQ(h.Text(res::IDC_SERIALNO), "SN0042");
  EXPECT_EQ(h.Selected(res::IDC_MODULE_BAUD), "9600");
  EXPECT_EQ(h.Selected(res::IDC_MODULE_PARITY), "None");
  EXPECT_EQ(h.Text(res::IDC_ADDRESS), "5");
  EXPECT_EQ(h.Selected(res::IDC_AIR_RATE), "9600");
  EXPECT_EQ(h.Text(res::IDC_FREQ), "434.500");
  EXPECT_EQ(h.Text(res::IDC_CHANNEL), "9");
  EXPECT_EQ(h.Selected(res::IDC_POWER), "20");
  // Fixed mode locks no drop-down.
  for (const std::string& e : h.ui.log) EXPECT_EQ(e.find(":disable"), std::string::npos) << e;
  EXPECT_TRUE(h.dlg->portOpen());
  EXPECT_TRUE(h.serial.IsOpen());
  EXPECT_EQ(h.dlg->idReply()[11], 'T');

  // Held: the presence test about every 500 ms, nothing sent.
  h.serial.ClearLog();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(h.clock.Step(), 500);
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  EXPECT_EQ(h.serial.Log(), (Strings{"flush 3 1", "flush 3 1"}));
  EXPECT_TRUE(h.dlg->workerRunning());

  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.WorkerEnded());
  h.dispatcher.Pump();
  EXPECT_EQ(h.serial.Log().back(), "close 3");
  EXPECT_EQ(h.Texts(res::IDC_OPEN), (Strings{"关闭 (&C)", "打开 (&O)", "打开 (&O)"}));
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), (Strings{"串口已打开", "串口已关闭"}));
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"找到模块", "未插入模块"}));
  EXPECT_FALSE(h.dlg->portOpen());
}

TEST_F(Worker, FixedModeProbesEveryPassWithTheLineSetAgain) {
  h.Start(ProfileText(0));
  h.ui.SelectIndex(res::IDC_BAUD, 5);      // 38400
  h.ui.SelectIndex(res::IDC_PARITY, 1);    // Even
  h.ui.SelectIndex(res::IDC_STOPBITS, 1);  // 2
  h.ui.SelectIndex(res::IDC_DATABITS, 2);  // 7
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.Step(), 1000);
  EXPECT_EQ(h.clock.Step(), 700);  // the retry
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  Answer();
  h.clock.Release();
  EXPECT_EQ(h.clock.Step(), 1000);
  EXPECT_EQ(h.clock.Step(), 700);
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  h.dispatcher.Pump();

  EXPECT_EQ(h.clock.WaitLengths(), (std::vector<int>{1000, 700, 500, 1000, 700, 500}));
  const std::string line = "line 3 14 " + std::to_string(0x18 | 2 | 4);
  // A silent exchange ends with the presence test: a device that hung up reads like a silent one.
  Strings expected{"open 3", line, "flush 3 2", "write 3 aa 55 01", "read 3 0",
                   "read 3 0", "flush 3 2", "write 3 aa 55 01", "read 3 0", "flush 3 1", line,
                   "read 3 0"};
  expected.insert(expected.end(), kOneExchangePair.begin(), kOneExchangePair.end());
  EXPECT_EQ(h.serial.Log(), expected);
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), Strings{"找到模块"});
  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.WorkerEnded());
}

// Steps through one whole search pass that finds nothing: six rates, three parities each.
std::vector<int> SearchPassWaits() {
  std::vector<int> waits;
  for (int rate = 0; rate < 6; ++rate) {
    waits.push_back(500);
    for (int parity = 0; parity < 3; ++parity) {
      waits.push_back(1000);
      waits.push_back(700);
    }
  }
  return waits;
}

// The selections that the search shows while it tries each combination.
Strings SearchSelections(int rates) {
  const char* rateTexts[] = {"1200", "2400", "4800", "9600", "19200", "38400"};
  Strings log;
  for (int r = 0; r < rates; ++r) {
    log.push_back(std::string("1009:select=") + rateTexts[r]);
    for (const char* parity : {"None", "Even", "Odd"}) {
      log.push_back(std::string("1010:select=") + parity);
      log.push_back("1023:select=8");
      log.push_back("1011:select=1");
    }
  }
  return log;
}

TEST_F(Worker, SearchFindsTheModuleAtTheLastCombination) {
  h.Start(ProfileText(1));
  // The module answers at 38400 and Odd only, and says so in its settings.
  Answer({5, 2, 1, 5, 0x00, 0x01, 2, 0}, 14, kModeOdd);
  h.dlg->OnOpenClose();
  std::vector<int> waits;
  const std::vector<int> expected = [] {
    std::vector<int> w = SearchPassWaits();
    w.resize(w.size() - 2);  // the last identify and settings exchanges get answered at once
    w.push_back(1000);
    w.push_back(700);
    return w;
  }();
  for (size_t i = 0; i < expected.size(); ++i) waits.push_back(h.clock.Step());
  EXPECT_EQ(waits, expected);
  EXPECT_EQ(h.clock.AwaitWait(), 500);  // the pass is over
  h.dispatcher.Pump();

  Strings lines;
  for (int code : {7, 9, 10, 12, 13, 14}) {
    for (int mode : {kModeNone8N1, kModeEven, kModeOdd}) {
      lines.push_back("line 3 " + std::to_string(code) + " " + std::to_string(mode));
    }
  }
  Strings setLines;
  for (const std::string& e : h.serial.Log()) {
    if (e.rfind("line", 0) == 0) setLines.push_back(e);
  }
  EXPECT_EQ(setLines, lines);

  Strings selections = SearchSelections(6);
  selections.push_back("1009:select=38400");  // shown by the settings reply
  selections.push_back("1010:select=Odd");
  EXPECT_EQ(LineLog(), Locked(selections));
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"查找中...", "找到模块"}));
  // The progress bar went through the 18 combinations and is hidden again.
  const Strings progress = h.LogOf({res::IDC_SEARCH_PROGRESS});
  EXPECT_EQ(progress.front(), "1031:progress=1/18");
  EXPECT_EQ(Strings(progress.end() - 3, progress.end()),
            (Strings{"1031:progress=18/18", "1031:show", "1031:hide"}));
  EXPECT_EQ(h.ui.control(res::IDC_MODULE_STATUS).toolTip, "");
  EXPECT_EQ(h.Text(res::IDC_FREQ), "433.001");
  EXPECT_EQ(h.Selected(res::IDC_BAUD), "38400");
  EXPECT_EQ(h.Selected(res::IDC_PARITY), "Odd");
  EXPECT_EQ(h.Selected(res::IDC_DATABITS), "8");
  EXPECT_EQ(h.Selected(res::IDC_STOPBITS), "1");
  EXPECT_FALSE(h.ui.control(res::IDC_PORT).enabled);

  // Watching: the presence test, then the next pass's wait.
  h.serial.ClearLog();
  h.clock.Release();
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  EXPECT_EQ(h.serial.Log(), Strings{"flush 3 1"});
  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.WorkerEnded());
}

TEST_F(Worker, SearchThatFindsNothingStartsOver) {
  h.Start(ProfileText(1));
  h.dlg->OnOpenClose();
  const std::vector<int> pass = SearchPassWaits();
  for (int expected : pass) ASSERT_EQ(h.clock.Step(), expected);
  EXPECT_EQ(h.clock.Step(), 500);       // end of the pass
  EXPECT_EQ(h.clock.AwaitWait(), 500);  // before 1200 again
  h.dispatcher.Pump();
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"查找中...", "查找中..."}));
  EXPECT_EQ(h.serial.Count("line"), 18);
  EXPECT_EQ(h.serial.Count("write"), 36);
  EXPECT_EQ(LineLog(), Locked(SearchSelections(6)));  // the next pass selects after its wait
  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.WorkerEnded());
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), (Strings{"串口已打开", "串口已关闭"}));
}

// Label 1006's tool tip and the progress bar name the combination being tried.
TEST_F(Worker, SearchShowsTheCombinationBeingTried) {
  h.Start(ProfileText(1));
  h.dlg->OnOpenClose();
  // 1200 and 2400 with their three parities each, then 4800 None.
  std::vector<int> waits = SearchPassWaits();
  waits.resize(1 + 6 + 1 + 6 + 1 + 2);
  for (int expected : waits) ASSERT_EQ(h.clock.Step(), expected);
  ASSERT_EQ(h.clock.AwaitWait(), 1000);  // identify at 4800 Even
  h.dispatcher.Pump();
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "查找中...");
  EXPECT_EQ(h.ui.control(res::IDC_MODULE_STATUS).toolTip,
            "4800 Even, 8 数据位, 1 停止位 — 第 8/18 组");
  EXPECT_TRUE(h.ui.control(res::IDC_SEARCH_PROGRESS).visible);
  EXPECT_EQ(h.ui.control(res::IDC_SEARCH_PROGRESS).progress, 8);
  EXPECT_EQ(h.ui.control(res::IDC_SEARCH_PROGRESS).progressMaximum, 18);
  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.WorkerEnded());
  h.dispatcher.Pump();
  EXPECT_FALSE(h.ui.control(res::IDC_SEARCH_PROGRESS).visible);
  EXPECT_EQ(h.ui.control(res::IDC_MODULE_STATUS).toolTip, "");
}

TEST_F(Worker, WatchLosesThePortAndRefreshesThePortList) {
  h.Start(ProfileText(1));
  Bytes at1200None = kSettings;
  at1200None[proto::kRatePos] = 0;
  Answer(at1200None);  // at any line: found at 1200 and None, as its settings say
  h.dlg->OnOpenClose();
  for (int expected : {500, 1000, 700, 500}) ASSERT_EQ(h.clock.Step(), expected);
  EXPECT_EQ(h.clock.AwaitWait(), 500);  // after the first presence test
  h.serial.Unplug();
  h.ports.Set({"COM1", "COM7"});
  h.clock.Release();
  EXPECT_EQ(h.clock.Step(), 100);
  ASSERT_TRUE(h.WorkerEnded());
  h.dispatcher.Pump();

  const Strings log = h.serial.Log();
  EXPECT_EQ(Strings(log.end() - 3, log.end()), (Strings{"flush 3 1", "flush 3 1", "close 3"}));
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), (Strings{"串口已打开", "串口已关闭"}));
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"查找中...", "找到模块", "未插入模块"}));
  EXPECT_EQ(h.Text(res::IDC_OPEN), "打开 (&O)");
  for (int id :
       {res::IDC_PORT, res::IDC_BAUD, res::IDC_DATABITS, res::IDC_PARITY, res::IDC_STOPBITS}) {
    EXPECT_TRUE(h.ui.control(id).enabled) << id;
  }
  EXPECT_FALSE(h.dlg->portOpen());
  // The list is refilled after the window was reset, as when the ports change by themselves:
  // the port that came is selected.
  EXPECT_EQ(h.ui.entries(res::IDC_PORT), (Strings{"COM1", "COM7"}));
  EXPECT_EQ(h.Selected(res::IDC_PORT), "COM7");
  EXPECT_EQ(h.LogOf({res::IDC_PORT}).front(), "1000:disable");
  const Strings portLog = h.LogOf({res::IDC_PORT, res::IDC_PORT_STATUS});
  EXPECT_EQ(Strings(portLog.end() - 6, portLog.end()),
            (Strings{"1005:text=串口已关闭", "1000:enable", "1000:reset", "1000:add=COM1",
                     "1000:add=COM7", "1000:select=COM7"}));
}

// Any other mode value probes nothing, and only watches the port.
TEST_F(Worker, OtherSearchValueSendsNothingUntilClosed) {
  h.Start(ProfileText(2));
  Answer();
  h.dlg->OnOpenClose();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(h.clock.Step(), 500);
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.WorkerEnded());
  EXPECT_EQ(h.serial.Log(), (Strings{"open 3", "flush 3 1", "flush 3 1", "flush 3 1", "flush 3 1",
                                     "close 3"}));
  for (const std::string& e : h.ui.log) EXPECT_EQ(e.find(":disable"), std::string::npos) << e;
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), (Strings{"串口已打开", "串口已关闭"}));
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), Strings{"未插入模块"});
}

TEST_F(Worker, RefusedLineSettingEndsTheWorker) {
  for (int search : {0, 1}) {
    SCOPED_TRACE(search);
    LinkHarness g;
    g.Start(ProfileText(search));
    g.serial.SetLineResult(-1);
    g.dlg->OnOpenClose();
    if (search == 1) {
      EXPECT_EQ(g.clock.Step(), 500);
    }
    ASSERT_TRUE(g.WorkerEnded());
    g.dispatcher.Pump();
    EXPECT_EQ(g.serial.Count("write"), 0);
    EXPECT_EQ(g.serial.Log().back(), "close 3");
    EXPECT_EQ(g.Texts(res::IDC_PORT_STATUS), (Strings{"串口已打开", "串口设置失败"}));
    EXPECT_EQ(g.Texts(res::IDC_MODULE_STATUS).back(), "未插入模块");
    EXPECT_EQ(g.Text(res::IDC_OPEN), "打开 (&O)");
    EXPECT_TRUE(g.ui.control(res::IDC_BAUD).enabled);
    EXPECT_FALSE(g.dlg->portOpen());
  }
}

}  // namespace
