// The read and write buttons on a port that the fixed-mode worker left open.
#include <gtest/gtest.h>

#include "tests/support/LinkHarness.h"

namespace {

using Strings = std::vector<std::string>;
using Bytes = ScriptedSerial::Bytes;

struct Commands : ::testing::Test {
  LinkHarness h;

  // Opens with a module that answers, and lets the worker find it.
  void OpenReady(int search) {
    h.Start(ProfileText(search));
    h.serial.AddRule({IdentifyRequest(), IdentityReply("TM-433", "1.2", "SN0042")});
    h.serial.AddRule({SettingsRequest(), SettingsReply({3, 0, 5, 3, 0x05, 0xdc, 9, 7})});
    h.dlg->OnOpenClose();
    if (search == 1) {
      for (int expected : {500, 1000, 700}) ASSERT_EQ(h.clock.Step(), expected);
      ASSERT_EQ(h.clock.AwaitWait(), 500);  // watching from now on
    } else {
      h.clock.Step();
      h.clock.Step();
      ASSERT_TRUE(h.WorkerEnded());
    }
    h.dispatcher.Pump();
    h.serial.ClearLog();
    h.ui.log.clear();
    h.ui.textHistory.clear();
  }
  std::vector<int> NewWaits(size_t before) { return h.clock.WaitLengths(before); }
};

TEST_F(Commands, ReadInfo) {
  OpenReady(0);
  h.serial.ClearRules();
  // Code page 936 text in the model field reaches the window as the same characters.
  h.serial.AddRule({IdentifyRequest(), IdentityReply("\xc4\xa3\xbf\xe9", "2.0", "X")});
  const size_t before = h.clock.Waits().size();
  h.dlg->OnReadInfo();
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"找到模块", "读取成功"}));
  EXPECT_EQ(h.Text(res::IDC_MODEL), "模块");
  EXPECT_EQ(h.Text(res::IDC_VERSION), "2.0");
  EXPECT_EQ(NewWaits(before), std::vector<int>{1000});

  h.serial.ClearRules();
  h.dlg->OnReadInfo();
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "读取失败");
  EXPECT_EQ(h.Text(res::IDC_MODEL), "模块");  // fields keep their values
  EXPECT_EQ(NewWaits(before), (std::vector<int>{1000, 1000, 700}));
}

TEST_F(Commands, ReadSettings) {
  OpenReady(0);
  h.serial.ClearRules();
  h.serial.AddRule({SettingsRequest(), SettingsReply({4, 1, 200, 5, 0x06, 0x1f, 200, 4})});
  h.dlg->OnReadSettings();
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), Strings{"读取成功"});
  EXPECT_EQ(h.Selected(res::IDC_MODULE_BAUD), "19200");
  EXPECT_EQ(h.Selected(res::IDC_MODULE_PARITY), "Even");
  EXPECT_EQ(h.Text(res::IDC_ADDRESS), "200");
  EXPECT_EQ(h.Selected(res::IDC_AIR_RATE), "38400");
  EXPECT_EQ(h.Text(res::IDC_FREQ), "434.567");
  EXPECT_EQ(h.Text(res::IDC_CHANNEL), "200");
  EXPECT_EQ(h.Selected(res::IDC_POWER), "11");
  EXPECT_EQ(h.Selected(res::IDC_BAUD), "9600");  // fixed mode: the line's drop-downs stay

  // A reply without the tag: read, and nothing shown.
  h.serial.ClearRules();
  h.serial.AddRule({SettingsRequest(), Bytes(12, 0x11)});
  h.dlg->OnReadSettings();
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "读取成功");
  EXPECT_EQ(h.Text(res::IDC_FREQ), "434.567");

  h.serial.ClearRules();
  h.dlg->OnReadSettings();
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "读取失败");
}

TEST_F(Commands, WriteMovesTheLineToTheModulesNewRate) {
  OpenReady(0);
  h.ui.SetText(res::IDC_FREQ, "434.567");
  h.ui.SelectIndex(res::IDC_MODULE_BAUD, 4);    // 19200
  h.ui.SelectIndex(res::IDC_MODULE_PARITY, 2);  // Odd
  h.ui.SetText(res::IDC_ADDRESS, " 0 ");  // blanks around a number are allowed
  const Bytes request{0xaa, 0x55, 0x02, 4, 2, 0, 3, 0x06, 0x1f, 9, 7};
  h.serial.AddRule({request, SettingsReply({4, 2, 0, 3, 0x06, 0x1f, 9, 7})});
  const size_t before = h.clock.Waits().size();
  EXPECT_EQ(h.dlg->WriteSettings(), 1);
  EXPECT_EQ(h.serial.Log(), (Strings{"flush 3 2", "write 3 aa 55 02 04 02 00 03 06 1f 09 07",
                                     "read 3 9", "line 3 13 11"}));
  EXPECT_EQ(NewWaits(before), (std::vector<int>{1000, 1000}));
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"写入中...", "写入成功", "写入成功"}));
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), Strings{"串口设置成功"});
  EXPECT_EQ(h.Text(res::IDC_ADDRESS), "0");  // as the module answered
  EXPECT_EQ(h.dlg->serial().baudCode, 13);
  EXPECT_EQ(h.dlg->serial().parityCode, 0x08);
  EXPECT_EQ(h.dlg->serial().dataBitsCode, 3);
  // Fixed mode: the line's drop-downs keep showing the old rate.
  EXPECT_EQ(h.Selected(res::IDC_BAUD), "9600");
  EXPECT_EQ(h.Selected(res::IDC_PARITY), "None");
}

TEST_F(Commands, WriteInSearchModeMovesTheLineDropDownsToo) {
  OpenReady(1);
  h.ui.SelectIndex(res::IDC_MODULE_BAUD, 5);    // 38400
  h.ui.SelectIndex(res::IDC_MODULE_PARITY, 1);  // Even
  EXPECT_EQ(h.dlg->WriteSettings(), 1);         // the module does not answer
  EXPECT_EQ(h.Selected(res::IDC_BAUD), "38400");
  EXPECT_EQ(h.Selected(res::IDC_PARITY), "Even");
  EXPECT_EQ(h.serial.Log().back(), "line 3 14 27");
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), (Strings{"写入中...", "写入成功"}));
  EXPECT_EQ(h.Texts(res::IDC_PORT_STATUS), Strings{"串口设置成功"});
  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.WorkerEnded());
}

TEST_F(Commands, WriteFailures) {
  OpenReady(0);
  h.serial.SetFlushResult(-1);  // flushed once more, then on regardless
  h.serial.SetWriteAccepts(3);
  EXPECT_EQ(h.dlg->WriteSettings(), 0);
  EXPECT_EQ(h.serial.LogWithout({"write"}), (Strings{"flush 3 2", "flush 3 2"}));
  EXPECT_EQ(h.Texts(res::IDC_MODULE_STATUS), Strings{"写入失败"});

  h.serial.SetFlushResult(0);
  h.serial.SetWriteAccepts(-1);
  h.serial.SetLineResult(-1);
  EXPECT_EQ(h.dlg->WriteSettings(), 0);
  EXPECT_EQ(h.Text(res::IDC_PORT_STATUS), "串口设置失败");
  EXPECT_EQ(h.Text(res::IDC_MODULE_STATUS), "写入中...");
}

TEST_F(Commands, WriteThatCannotBeBuiltWholeSendsNothing) {
  struct Case {
    const char* name;
    std::string profile;
    int emptyList;  // a drop-down left without a selection, or 0
  } cases[] = {
      {"no serial rate", ProfileText(0), res::IDC_MODULE_BAUD},
      {"no parity", ProfileText(0), res::IDC_MODULE_PARITY},
      {"no radio rate", ProfileText(0), res::IDC_AIR_RATE},
      {"power step 0", ProfileText(0) + "PowerStep=0\r\n", 0},
      {"header too long",
       ProfileText(0) + "Head=" +
           [] {
             std::string head;
             for (int i = 0; i < 247; ++i) head += "1 ";
             return head;
           }() +
           "\r\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkHarness g;
    g.Start(c.profile);
    if (c.emptyList != 0) g.ui.SelectIndex(c.emptyList, -1);
    EXPECT_EQ(g.dlg->WriteSettings(), 0);
    EXPECT_TRUE(g.serial.Log().empty());
    EXPECT_EQ(g.Texts(res::IDC_MODULE_STATUS), Strings{"写入失败"});
  }
}

}  // namespace
