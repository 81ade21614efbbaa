// The port list follows the system's ports without "刷新": what the window selects when ports
// come and go, and that nothing changes while a port is open.
#include <gtest/gtest.h>

#include "tests/support/LinkHarness.h"

namespace {

using Strings = std::vector<std::string>;

struct PortsFollow : ::testing::Test {
  LinkHarness h;
  void SetUp() override { h.Start(ProfileText(0)); }  // COM1, COM3; COM3 selected
  void Change(const Strings& names) {
    h.ports.Set(names);
    h.dlg->OnPortsChanged();
  }
  Strings Entries() { return h.ui.entries(res::IDC_PORT); }
  std::string Selected() { return h.Selected(res::IDC_PORT); }
};

TEST_F(PortsFollow, APortThatComesIsSelectedOneThatStaysKeepsItsSelection) {
  ASSERT_EQ(Selected(), "COM3");
  Change({"COM1", "COM3", "COM5"});
  EXPECT_EQ(Entries(), (Strings{"COM1", "COM3", "COM5"}));
  EXPECT_EQ(Selected(), "COM5");  // just plugged in

  h.ui.SelectIndex(res::IDC_PORT, 1);
  Change({"COM3", "COM5"});  // another one went
  EXPECT_EQ(Selected(), "COM3");

  Change({"COM5"});  // the selected one went: the first, as "刷新" selects
  EXPECT_EQ(Entries(), Strings{"COM5"});
  EXPECT_EQ(Selected(), "COM5");
  Change({});
  EXPECT_EQ(Entries(), Strings{});
  EXPECT_EQ(h.ui.SelectedIndex(res::IDC_PORT), -1);
  Change({"COM2", "COM4"});  // two at once: the first of them
  EXPECT_EQ(Selected(), "COM2");
}

TEST_F(PortsFollow, AnUnchangedListIsLeftAloneAChangedDeviceRefillsIt) {
  h.ui.log.clear();
  Change({"COM1", "COM3"});
  EXPECT_TRUE(h.LogOf({res::IDC_PORT}).empty());

  // The same name, now another device (a module published anew): its tool tip follows.
  h.ports.devices["COM3"] = "/run/tesmar-ports/jig — /dev/pts/9";
  Change({"COM1", "COM3"});
  // The entry shows the device beside the port's name; the selection stays by name.
  EXPECT_EQ(Selected(), "COM3: /run/tesmar-ports/jig — /dev/pts/9");
  EXPECT_EQ(h.ui.control(res::IDC_PORT).entryToolTips[1], "/run/tesmar-ports/jig — /dev/pts/9");
}

TEST_F(PortsFollow, NothingChangesWhileThePortIsOpenTheListFollowsOnceItCloses) {
  h.serial.AddRule({IdentifyRequest(), IdentityReply("TM-433", "1.2", "SN0042")});
  h.serial.AddRule({SettingsRequest(), SettingsReply({3, 0, 5, 3, 0x05, 0xdc, 9, 7})});
  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.dlg->portOpen());
  h.ui.log.clear();
  Change({"COM1", "COM3", "COM7"});
  EXPECT_TRUE(h.LogOf({res::IDC_PORT}).empty());
  EXPECT_EQ(Selected(), "COM3");

  h.dlg->OnOpenClose();
  ASSERT_TRUE(h.WorkerEnded());
  h.dispatcher.Pump();
  EXPECT_EQ(Entries(), (Strings{"COM1", "COM3", "COM7"}));
  EXPECT_EQ(Selected(), "COM7");
}

// A module pulled out of a port that stays listed (a built-in port, or Wine's COM7 on a link):
// after the session has given the port up and reported the list stale, the selection is where
// it was, ready for the module's return; a port that went is followed as any change is.
TEST_F(PortsFollow, AfterALostPortTheSelectionStaysOnItsPort) {
  for (const Strings& after : {Strings{"COM1", "COM3"}, Strings{"COM1"}}) {
    SCOPED_TRACE(after.size() == 2 ? "still listed" : "gone");
    LinkHarness lost;
    lost.Start(ProfileText(2));  // only watches; COM1, COM3 with COM3 selected
    lost.dlg->OnOpenClose();
    ASSERT_TRUE(lost.dlg->portOpen());
    ASSERT_EQ(lost.clock.AwaitWait(), modlink::kPassWaitMs);  // after the first presence test
    lost.serial.Unplug();
    lost.ports.Set(after);
    lost.clock.Release();
    ASSERT_EQ(lost.clock.AwaitWait(), modlink::kRefreshDelayMs);
    lost.clock.Release();
    ASSERT_TRUE(lost.WorkerEnded());
    lost.dispatcher.Pump();
    EXPECT_EQ(lost.Text(res::IDC_MODULE_STATUS), "未插入模块");
    EXPECT_EQ(lost.ui.entries(res::IDC_PORT), after);
    EXPECT_EQ(lost.Selected(res::IDC_PORT), after.back());
  }
}

}  // namespace
