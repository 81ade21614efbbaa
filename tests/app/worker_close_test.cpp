// Closing the port at each point where the worker looks at the run flag, opening again at once,
// the window closing under a running worker, and the openings that fail.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/LinkHarness.h"

namespace {

using Strings = std::vector<std::string>;

struct Closing : ::testing::Test {
  LinkHarness h;

  // A module that answers at any line; its settings name 1200 None, where a search begins.
  void AnswerAtAnyLine() {
    h.serial.AddRule({IdentifyRequest(), IdentityReply("TM", "1", "2")});
    h.serial.AddRule({SettingsRequest(), SettingsReply({0, 0, 0, 3, 0, 0, 0, 7})});
  }
  // The user closes; the worker takes its closing exit without any wait being released.
  void CloseAndExpectClosingExit() {
    h.dlg->OnOpenClose();
    ASSERT_TRUE(h.WorkerEnded());
    h.dispatcher.Pump();
    ExpectClosed();
    // The wait in which the close came was cut short, and none came after it.
    const auto waits = h.clock.Waits();
    ASSERT_FALSE(waits.empty());
    EXPECT_FALSE(waits.back().full);
  }
  // What the window shows once the port is closed, and the port itself.
  void ExpectClosed() {
    EXPECT_EQ(h.serial.Log().back(), "close 3");
    EXPECT_FALSE(h.serial.IsOpen());
    const Strings port = h.Texts(res::IDC_PORT_STATUS);
    ASSERT_GE(port.size(), 2u);
    EXPECT_EQ(Strings(port.end() - 2, port.end()), (Strings{"串口已打开", "串口已关闭"}));
    EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS).back(), "未插入模块");
    // Nothing of a module stands beside "未插入模块".
    for (int id : {res::IDC_MODEL, res::IDC_VERSION, res::IDC_SERIALNO}) EXPECT_EQ(h.Text(id), "") << id;
    EXPECT_EQ(h.Text(res::IDC_OPEN), "打开 (&O)");
    EXPECT_TRUE(h.ui.control(res::IDC_BAUD).enabled);
    EXPECT_FALSE(h.dlg->portOpen());
  }
};

// The close at each point where the worker looks at the run flag.
struct CloseCase {
  const char* name;
  int search;               // the profile's search value
  bool answered;            // a module answers at any line
  std::vector<int> passed;  // the waits that run to their end before the close
  int closedIn;             // the wait in which the close comes; 0: while the line is being set
  void (*check)(LinkHarness& h);  // what else that point leaves behind
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

const CloseCase kCloseCases[] = {
    {"FixedModeBetweenPasses", 0, false, {1000, 700}, 500,
     [](LinkHarness& h) { EXPECT_EQ(h.serial.Count("line"), 1); }},
    {"FixedModeAfterTheLineIsSet", 0, true, {}, 0,
     [](LinkHarness& h) { EXPECT_EQ(h.serial.Count("write"), 0); }},
    {"FixedModeDuringAnExchangeStopsItsWaits", 0, true, {}, 1000,
     [](LinkHarness& h) {
       // The exchange read nothing once the close came, and the settings request never went.
       EXPECT_EQ(h.serial.Count("read"), 0);
       EXPECT_EQ(h.serial.Count("write"), 1);
       EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), Strings{"未插入模块"});
     }},
    {"SearchBeforeARate", 1, false, {}, 500,
     [](LinkHarness& h) { EXPECT_EQ(h.serial.Count("line"), 0); }},
    {"SearchDuringAnExchange", 1, false, {500}, 1000,  // identify at 1200 and None
     [](LinkHarness& h) {
       EXPECT_EQ(h.serial.Count("line"), 1);
       EXPECT_EQ(h.serial.Count("read"), 0);
       // No further combination is shown, and the progress bar is hidden.
       const Strings parities = h.LogOf({res::IDC_PARITY});
       EXPECT_EQ(Strings(parities.end() - 2, parities.end()),
                 (Strings{"1010:select=None", "1010:enable"}));
       EXPECT_FALSE(h.ui.control(res::IDC_SEARCH_PROGRESS).visible);
     }},
    {"SearchAfterTheLineIsSet", 1, false, {500}, 0,
     [](LinkHarness& h) { EXPECT_EQ(h.serial.Count("write"), 0); }},
    {"WhileWatching", 1, true, {500, 1000, 700, 500}, 500,
     [](LinkHarness& h) {
       EXPECT_EQ(h.serial.Count("flush"), 3);  // one before each exchange, one presence test
       EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS),
                 (Strings{"查找中...", "找到模块", "未插入模块"}));
     }},
    {"WhileHeldInFixedMode", 0, true, {1000, 700, 500}, 500,
     [](LinkHarness& h) {
       EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"找到模块", "未插入模块"}));
     }},
};

struct ClosingAt : Closing, ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingAt, EndsTheWorkerAndClosesThePort) {
  const CloseCase& c = GetParam();
  h.Start(ProfileText(c.search));
  if (c.answered) AnswerAtAnyLine();
  if (c.closedIn == 0) h.serial.PauseAt("line");
  h.dlg->OnOpenClose();
  for (int expected : c.passed) ASSERT_EQ(h.clock.Step(), expected);
  if (c.closedIn == 0) {
    ASSERT_TRUE(h.serial.AwaitPaused());
    h.dlg->OnOpenClose();
    h.serial.Resume();
    ASSERT_TRUE(h.WorkerEnded());
    h.dispatcher.Pump();
    ExpectClosed();
    EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), (Strings{"串口已打开", "串口已关闭"}));
  } else {
    EXPECT_EQ(h.clock.AwaitWait(), c.closedIn);
    CloseAndExpectClosingExit();
  }
  c.check(h);
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, ClosingAt, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(Closing, OpeningAgainAtOnceWaitsForTheLastWorker) {
  h.Start(ProfileText(0));
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.AwaitWait(), 1000);
  h.dlg->OnOpenClose();  // close
  h.dlg->OnOpenClose();  // and open again before anything was shown
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), (Strings{"串口已打开", "串口已关闭", "串口已打开"}));
  EXPECT_EQ(h.Texts(res::IDC_OPEN), (Strings{"关闭 (&C)", "打开 (&O)", "打开 (&O)", "关闭 (&C)"}));
  EXPECT_EQ(h.Text(res::IDC_OPEN), "关闭 (&C)");
  EXPECT_TRUE(h.dlg->portOpen());
  // One worker runs: the new one, probing from the start. The old one closed the port before
  // the new opening opened it.
  EXPECT_EQ(h.clock.AwaitWait(), 1000);
  EXPECT_EQ(h.serial.LogWithout({"flush", "write", "read"}),
            (Strings{"open 3", "line 3 12 3", "close 3", "open 3", "line 3 12 3"}));
  CloseAndExpectClosingExit();
}

TEST_F(Closing, WindowClosingStopsTheWorkerWithoutReleasingAnyWait) {
  for (int search : {0, 1}) {
    SCOPED_TRACE(search);
    LinkHarness g;
    g.Start(ProfileText(search));
    g.dlg->OnOpenClose();
    ASSERT_GT(g.clock.AwaitWait(), 0);
    g.dlg->Shutdown();
    EXPECT_FALSE(g.dlg->workerRunning());
    EXPECT_FALSE(g.serial.IsOpen());
    g.dlg.reset();        // the destructor's second Shutdown is harmless
    g.dispatcher.Pump();  // queued changes of a destroyed dialog are dropped
  }
}

TEST_F(Closing, WindowClosingDuringAWrite) {
  h.Start(ProfileText(0));
  AnswerAtAnyLine();
  h.dlg->OnOpenClose();
  h.clock.Step();
  h.clock.Step();
  ASSERT_EQ(h.clock.AwaitWait(), 500);
  h.dispatcher.Pump();  // the module's settings, which the write sends back
  h.dlg->OnWriteSettings();
  ASSERT_EQ(h.clock.AwaitWait(), 1000);  // the reply's wait
  h.serial.ClearLog();
  h.dlg->Shutdown();  // the wait ends at once, and the line is left alone
  EXPECT_FALSE(h.dlg->workerRunning());
  EXPECT_FALSE(h.serial.IsOpen());
  EXPECT_EQ(h.serial.Log(), Strings{"close 3"});
  EXPECT_FALSE(h.clock.Waits().back().full);
  h.dlg.reset();
  h.dispatcher.Pump();
}

TEST_F(Closing, WindowClosingAfterALostPort) {
  h.Start(ProfileText(1));
  AnswerAtAnyLine();
  h.dlg->OnOpenClose();
  for (int expected : {500, 1000, 700, 500}) ASSERT_EQ(h.clock.Step(), expected);
  h.serial.Unplug();
  h.clock.Release();
  EXPECT_EQ(h.clock.AwaitWait(), 100);  // before the port list refresh
  h.dlg.reset();                        // does not wait for the 100 ms
  h.dispatcher.Pump();
  EXPECT_FALSE(h.serial.IsOpen());
}

TEST(Opening, FailuresLeaveThePortClosed) {
  {
    LinkHarness h;  // refused by the library
    h.Start(ProfileText(1));
    h.serial.SetOpenResult(-1);
    h.dlg->OnOpenClose();
    EXPECT_EQ(h.serial.Log(), (Strings{"open 3", "close 3"}));
    EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), Strings{"串口打开失败"});
    EXPECT_EQ(h.ui.control(res::IDC_PORT_STATUS).toolTip, "无法打开设备：port 3（refused）");
    EXPECT_EQ(h.Texts(res::IDC_OPEN), (Strings{"关闭 (&C)", "打开 (&O)"}));
    EXPECT_TRUE(h.ui.control(res::IDC_PORT).enabled);
    EXPECT_FALSE(h.dlg->workerRunning());
    EXPECT_FALSE(h.dlg->portOpen());
  }
  {
    LinkHarness h;  // no port selected
    h.Start(ProfileText(0));
    h.ui.SelectIndex(res::IDC_PORT, -1);
    h.dlg->OnOpenClose();
    EXPECT_TRUE(h.serial.Log().empty());
    EXPECT_EQ(h.Texts(res::IDC_OPEN), (Strings{"关闭 (&C)", "打开 (&O)"}));
    EXPECT_TRUE(h.ui.boxes.empty());
  }
  {
    LinkHarness h;  // the profile went away since the start
    h.Start(ProfileText(0));
    std::remove((h.dir.path() + "T1.ini").c_str());
    h.dlg->OnOpenClose();
    EXPECT_TRUE(h.serial.Log().empty());
    ASSERT_EQ(h.ui.boxes.size(), 1u);
    EXPECT_EQ(h.ui.boxes[0].text, "配置文件File读取错误！");
    EXPECT_EQ(h.ui.boxes[0].caption, "错误");
    EXPECT_EQ(h.Text(res::IDC_OPEN), "打开 (&O)");
  }
  {
    LinkHarness h;  // the type list went away since the start
    h.Start(ProfileText(0));
    std::remove((h.dir.path() + "Type.ini").c_str());
    h.dlg->OnOpenClose();
    ASSERT_EQ(h.ui.boxes.size(), 1u);
    EXPECT_EQ(h.ui.boxes[0].text, "配置文件Type读取错误！");
    EXPECT_EQ(h.Text(res::IDC_OPEN), "打开 (&O)");
  }
}

TEST(Opening, PortNumberFromTheTextAfterCom) {
  struct Case {
    std::vector<std::string> ports;
    int port;
  } cases[] = {{{"COM12"}, 12}, {{"COM"}, 0}, {{"CO"}, 0}, {{"COMx"}, 0}};
  for (const Case& c : cases) {
    LinkHarness h;
    h.ports.Set(c.ports);
    h.Start(ProfileText(2));
    h.ui.SelectIndex(res::IDC_PORT, 0);
    h.dlg->OnOpenClose();
    EXPECT_EQ(h.serial.Log().front(), "open " + std::to_string(c.port)) << c.ports[0];
  }
}

}  // namespace
