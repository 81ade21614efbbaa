// Closing the port at each point where the worker looks at the run flag, opening again at once,
// the window closing under a running worker, and the openings that fail.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/LinkHarness.h"

namespace {

using Strings = std::vector<std::string>;

struct Closing : ::testing::Test {
  LinkHarness h;

  void AnswerAtAnyLine() {
    h.serial.AddRule({IdentifyRequest(), IdentityReply("TM", "1", "2")});
    h.serial.AddRule({SettingsRequest(), SettingsReply({3, 0, 0, 3, 0, 0, 0, 7})});
  }
  // The user closes; the worker takes its closing exit without any wait being released.
  void CloseAndExpectClosingExit() {
    h.dlg->OnOpenClose();
    ASSERT_TRUE(h.WorkerEnded());
    h.dispatcher.Pump();
    EXPECT_EQ(h.serial.Log().back(), "close 3");
    EXPECT_FALSE(h.serial.IsOpen());
    const Strings port = h.Texts(res::IDC_PORT_STATUS);
    ASSERT_GE(port.size(), 2u);
    EXPECT_EQ(Strings(port.end() - 2, port.end()), (Strings{"串口已打开", "串口已关闭"}));
    EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS).back(), "未插入模块");
    EXPECT_EQ(h.Text(res::IDC_OPEN), "打开");
    EXPECT_TRUE(h.ui.control(res::IDC_BAUD).enabled);
    EXPECT_FALSE(h.dlg->portOpen());
    // The wait in which the close came was cut short, and none came after it.
    const auto waits = h.clock.Waits();
    ASSERT_FALSE(waits.empty());
    EXPECT_FALSE(waits.back().full);
  }
  void CloseWhilePausedAt(const char* op) {
    ASSERT_TRUE(h.serial.AwaitPaused());
    h.dlg->OnOpenClose();
    h.serial.Resume();
    ASSERT_TRUE(h.WorkerEnded());
    h.dispatcher.Pump();
    EXPECT_EQ(h.serial.Log().back(), "close 3") << op;
    EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), (Strings{"串口已打开", "串口已关闭"}));
    EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS).back(), "未插入模块");
  }
};

TEST_F(Closing, FixedModeBetweenPasses) {
  h.Start(ProfileText(0));
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.Step(), 1000);
  EXPECT_EQ(h.clock.Step(), 700);
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  CloseAndExpectClosingExit();
  EXPECT_EQ(h.serial.Count("line"), 1);
}

TEST_F(Closing, FixedModeAfterTheLineIsSet) {
  h.Start(ProfileText(0));
  AnswerAtAnyLine();
  h.serial.PauseAt("line");
  h.dlg->OnOpenClose();
  CloseWhilePausedAt("line");
  EXPECT_EQ(h.serial.Count("write"), 0);
}

TEST_F(Closing, FixedModeDuringAnExchangeStopsItsWaits) {
  h.Start(ProfileText(0));
  AnswerAtAnyLine();
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.AwaitWait(), 1000);
  CloseAndExpectClosingExit();
  // The exchange read nothing once the close came, and the settings request never went.
  EXPECT_EQ(h.serial.Count("read"), 0);
  EXPECT_EQ(h.serial.Count("write"), 1);
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), Strings{"未插入模块"});
}

TEST_F(Closing, SearchBeforeARate) {
  h.Start(ProfileText(1));
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  CloseAndExpectClosingExit();
  EXPECT_EQ(h.serial.Count("line"), 0);
}

TEST_F(Closing, SearchDuringAnExchange) {
  h.Start(ProfileText(1));
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.Step(), 500);
  EXPECT_EQ(h.clock.AwaitWait(), 1000);  // identify at 1200 and None
  CloseAndExpectClosingExit();
  EXPECT_EQ(h.serial.Count("line"), 1);
  EXPECT_EQ(h.serial.Count("read"), 0);
  // No further combination is shown, and the progress bar is hidden.
  const Strings parities = h.LogOf({res::IDC_PARITY});
  EXPECT_EQ(Strings(parities.end() - 2, parities.end()),
            (Strings{"1010:select=None", "1010:enable"}));
  EXPECT_FALSE(h.ui.control(res::IDC_SEARCH_PROGRESS).visible);
}

TEST_F(Closing, SearchAfterTheLineIsSet) {
  h.Start(ProfileText(1));
  h.serial.PauseAt("line");
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.Step(), 500);
  CloseWhilePausedAt("line");
  EXPECT_EQ(h.serial.Count("write"), 0);
}

TEST_F(Closing, WhileWatching) {
  h.Start(ProfileText(1));
  AnswerAtAnyLine();
  h.dlg->OnOpenClose();
  for (int expected : {500, 1000, 700, 500}) ASSERT_EQ(h.clock.Step(), expected);
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  CloseAndExpectClosingExit();
  EXPECT_EQ(h.serial.Count("flush"), 3);  // one before each exchange, one presence test
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"查找中...", "找到模块", "未插入模块"}));
}

TEST_F(Closing, WhileHeldInFixedMode) {
  h.Start(ProfileText(0));
  AnswerAtAnyLine();
  h.dlg->OnOpenClose();
  for (int expected : {1000, 700, 500}) ASSERT_EQ(h.clock.Step(), expected);
  EXPECT_EQ(h.clock.AwaitWait(), 500);
  CloseAndExpectClosingExit();
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"找到模块", "未插入模块"}));
}

TEST_F(Closing, OpeningAgainAtOnceWaitsForTheLastWorker) {
  h.Start(ProfileText(0));
  h.dlg->OnOpenClose();
  EXPECT_EQ(h.clock.AwaitWait(), 1000);
  h.dlg->OnOpenClose();  // close
  h.dlg->OnOpenClose();  // and open again before anything was shown
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), (Strings{"串口已打开", "串口已关闭", "串口已打开"}));
  EXPECT_EQ(h.Texts(res::IDC_OPEN), (Strings{"关闭", "打开", "打开", "关闭"}));
  EXPECT_EQ(h.Text(res::IDC_OPEN), "关闭");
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
    EXPECT_EQ(h.ui.control(res::IDC_PORT_STATUS).toolTip, "port 3 refused");
    EXPECT_EQ(h.Texts(res::IDC_OPEN), (Strings{"关闭", "打开"}));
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
    EXPECT_EQ(h.Texts(res::IDC_OPEN), (Strings{"关闭", "打开"}));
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
    EXPECT_EQ(h.Text(res::IDC_OPEN), "打开");
  }
  {
    LinkHarness h;  // the type list went away since the start
    h.Start(ProfileText(0));
    std::remove((h.dir.path() + "Type.ini").c_str());
    h.dlg->OnOpenClose();
    ASSERT_EQ(h.ui.boxes.size(), 1u);
    EXPECT_EQ(h.ui.boxes[0].text, "配置文件Type读取错误！");
    EXPECT_EQ(h.Text(res::IDC_OPEN), "打开");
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
