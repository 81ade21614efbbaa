// The main dialog's start-up, the selection by text, and Save, through the in-memory controls.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/support/DialogFixture.h"
#include "tests/support/TestPlatform.h"

namespace {

// Adds nothing to DialogFixture. Each test sets `ports` and the starting files before `Start()`,
// and a second start in the same test needs a fresh `FakeUi`.
class Startup : public DialogFixture {};

TEST(SelectEntryByText, SecondEntryFirstFirstEntryLast) {
  using V = std::vector<std::string>;
  // Each case gives a list, a text and the index expected. The search begins at the second entry
  // and wraps round to the first. It matches by prefix and ignores case. For example, "1" in
  // {"1","2","3","10","11"} checks "2" and "3", then reaches "10" at index 3 before it wraps back
  // to "1".
  struct Case {
    V entries;
    std::string text;
    int index;
  } cases[] = {
      {{"1", "2", "3", "10", "11"}, "1", 3},
      {{"COM1", "COM10"}, "COM1", 1},
      {{"COM1", "COM10"}, "COM10", 1},
      {{"COM1", "COM10"}, "com1", 1},
      {{"X", "X-1"}, "X", 1},
      {{"X-1", "X"}, "X", 1},
      {{"A", "B"}, "a", 0},
      {{"None", "Even", "Odd"}, "odd", 2},
      {{"-1", "2", "5", "20"}, "2", 1},
      {{"-1", "2", "5", "20"}, "20", 3},
      {{"-1", "2", "5", "20"}, "-1", 0},
      {{"A", "B"}, "Z", 0},
      {{"A", "B", "C"}, "", 0},  // an empty text names no entry
      {{"only"}, "x", 0},
      {{}, "x", -1},
  };
  // The free function and the fake's `SelectEntryByText` must agree. When nothing matches, both
  // give 0 for a non-empty list ("Z", "", "x") and -1 for an empty one.
  for (const Case& c : cases) {
    EXPECT_EQ(FindEntryByText(c.entries, c.text), c.index) << c.text;
    // A fresh fake for each case, so no entry is left over from the case before. The id 7 is any
    // control.
    FakeUi ui;
    for (const auto& e : c.entries) ui.AddEntry(7, e);
    ui.SelectEntryByText(7, c.text);
    EXPECT_EQ(ui.SelectedIndex(7), c.index) << c.text;
  }
}

// With no files, the four read errors come in the order Type, File, Tesmar, Company, and each is
// shown as an error box.
TEST_F(Startup, WithNoFilesShowsFourMessagesInOrderThenDefaults) {
  ports.names = {"COM3", "COM1"};
  Start();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"配置文件Type读取错误！", "配置文件File读取错误！",
                                                   "配置文件Tesmar读取错误！", "配置文件Company读取错误！"}));
  for (const auto& box : ui.boxes) {
    EXPECT_EQ(box.caption, "错误");
    EXPECT_EQ(box.icon, UiOps::Icon::Error);
  }
  EXPECT_EQ(ui.entries(res::IDC_DATABITS), (std::vector<std::string>{"5", "6", "7", "8"}));
  EXPECT_EQ(Selected(res::IDC_BAUD), "9600");
  EXPECT_EQ(Selected(res::IDC_DATABITS), "8");
  EXPECT_EQ(Selected(res::IDC_PARITY), "None");
  EXPECT_EQ(Selected(res::IDC_STOPBITS), "1");
  // Each port with its device beside its name, and as its tool tip.
  EXPECT_EQ(ui.entries(res::IDC_PORT),
            (std::vector<std::string>{"COM3: /dev/COM3", "COM1: /dev/COM1"}));
  // The ports are listed in the order the platform gives them, not sorted. No saved port means
  // none is selected.
  EXPECT_EQ(ui.SelectedIndex(res::IDC_PORT), -1);
  EXPECT_EQ(ui.control(res::IDC_PORT).entryToolTips[0], "/dev/COM3");
  EXPECT_EQ(Selected(res::IDC_MODULE_BAUD), "9600");
  EXPECT_EQ(Selected(res::IDC_MODULE_PARITY), "None");
  EXPECT_EQ(Selected(res::IDC_AIR_RATE), "9600");
  for (int id : {res::IDC_CHANNEL, res::IDC_FREQ, res::IDC_ADDRESS}) EXPECT_EQ(ui.GetText(id), "0");
  // With no profile read, the power list stays empty.
  EXPECT_EQ(ui.EntryCount(res::IDC_POWER), 0);
  EXPECT_EQ(ui.timers[res::kClockTimerId], res::kClockPeriodMs);
}

TEST_F(Startup, PortListThatCannotBeReadOrIsEmpty) {
  PutStartingFiles();
  // A result of 0 means the port list could not be read. That alone gives the box and the status
  // text.
  ports.result = 0;
  Start();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"未找到串口设备！"});
  EXPECT_EQ(ui.GetText(res::IDC_PORT_STATUS), "串口初始化错误");
  EXPECT_EQ(ui.EntryCount(res::IDC_PORT), 0);
  EXPECT_EQ(ui.EntryCount(res::IDC_BAUD), 6);  // the line lists are filled all the same

  // A readable but empty list is not an error: no box, and the port status text is never set.
  ports.result = 1;
  ports.names.clear();
  ui = FakeUi();
  Start();
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(ui.textHistory[res::IDC_PORT_STATUS].empty());
}

TEST_F(Startup, ReadsProfileIntoThePowerList) {
  PutStartingFiles();
  Start();
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(dlg->selType(), "T1");
  EXPECT_EQ(dlg->profile().headCount, 2);
  EXPECT_EQ(dlg->profile().freqStart, 433);
  // The power list comes from the profile named by the type file's `SelType`, and its first entry
  // is selected.
  EXPECT_EQ(ui.entries(res::IDC_POWER),
            (std::vector<std::string>{"-1", "2", "5", "8", "11", "14", "17", "20"}));
  EXPECT_EQ(Selected(res::IDC_POWER), "-1");
}

// A `SelType` that is empty or holds a path opens no profile. Only the File error is shown,
// because the type list itself was read.
TEST_F(Startup, TypeNamesThatAreNoPlainFileNameOpenNoProfile) {
  PutStartingFiles();
  for (const char* sel : {"SelType=../T1", "SelType=", "SelType=/etc/passwd"}) {
    Put("Type.ini", std::string("Type=T1\r\n") + sel + "\r\n");
    ui = FakeUi();
    Start();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"配置文件File读取错误！"}) << sel;
  }
}

TEST_F(Startup, SaveWritesBothFilesByteForByteAndTheNextStartRestoresThem) {
  PutStartingFiles();
  Put("Company.ini", "Company=\xb0\xc2\xc8\xf1 x\r\nCopyRight=(C)2026\xb0\xc2\xc8\xf1\r\n");  // 奥锐
  ports.names = {"COM1", "COM10", "COM3"};
  ui.SetText(res::IDC_WEBSITE, "url");  // the layout's text
  Start();
  // Index 2 of {COM1, COM10, COM3} is COM3. Baud index 5 is 38400, and parity index 2 is Odd, as
  // the written file shows.
  ui.SelectIndex(res::IDC_PORT, 2);
  ui.SelectIndex(res::IDC_BAUD, 5);
  ui.SelectIndex(res::IDC_PARITY, 2);
  ui.SelectIndex(res::IDC_POWER, 1);  // "2", which "20" must not shadow
  ui.SetText(res::IDC_FREQ, "434.5");
  ui.SetText(res::IDC_ADDRESS, "12");
  ui.SetText(res::IDC_TELEPHONE, "+86-1");
  dlg->OnSave();
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Get("Tesmar.ini"),
            "SerialPortNum=COM3\r\nSerialPortBaud=38400\r\nSerialPortData=8\r\nSerialPortParity=Odd\r\n"
            "SerialPortStop=1\r\nModuleBaud=9600\r\nModuleParity=None\r\nModuleSpeed=9600\r\n"
            "ModuleChannelNumber=0\r\nModuleCarrierFrequency=434.5\r\nModuleAddress=12\r\n"
            "ModuleTxPower=2\r\n");
  EXPECT_EQ(Get("Company.ini"),
            "Company=\xb0\xc2\xc8\xf1\r\nTelephone=+86-1\r\nWebSite=url\r\nCopyRight=(C)2026\xb0\xc2\xc8\xf1\r\n");

  // A second start on a fresh fake reads back what Save wrote. The file's telephone replaces the
  // "+86" already in the field.
  ui = FakeUi();
  ui.SetSorted(res::IDC_DATABITS);
  ui.SetText(res::IDC_TELEPHONE, "+86");
  ui.SetText(res::IDC_WEBSITE, "url");
  Start();
  EXPECT_EQ(Selected(res::IDC_PORT), "COM3: /dev/COM3");
  EXPECT_EQ(Selected(res::IDC_BAUD), "38400");
  EXPECT_EQ(Selected(res::IDC_PARITY), "Odd");
  EXPECT_EQ(Selected(res::IDC_POWER), "2");
  EXPECT_EQ(ui.GetText(res::IDC_FREQ), "434.5");
  EXPECT_EQ(ui.GetText(res::IDC_ADDRESS), "12");
  EXPECT_EQ(ui.GetText(res::IDC_COMPANY), "奥锐");
  EXPECT_EQ(ui.GetText(res::IDC_TELEPHONE), "+86-1");
  EXPECT_EQ(ui.GetText(res::IDC_WEBSITE), "url");
  // The website text also becomes the link's address, shown without underline.
  EXPECT_EQ(ui.control(res::IDC_WEBSITE).linkAddress, "url");
  EXPECT_FALSE(ui.control(res::IDC_WEBSITE).underlined);
}

// The saved port is selected by its whole name, whatever its entry shows beside it.
TEST_F(Startup, TheSavedPortIsSelectedByItsName) {
  PutStartingFiles();
  ports.names = {"COM1", "COM10", "COM2"};
  const struct {
    const char* saved;
    int selected;
  } cases[] = {{"COM1", 0}, {"COM10", 1}, {"COM2", 2}, {"COM7", 0}, {"0", 0}};
  for (const auto& c : cases) {
    Put("Tesmar.ini", std::string("SerialPortNum=") + c.saved + "\r\n");
    ui = FakeUi();
    Start();
    EXPECT_EQ(ui.SelectedIndex(res::IDC_PORT), c.selected) << c.saved;
  }
}

// Without files no power entry exists, so the test adds "-1" to have a value to save.
TEST_F(Startup, SaveRightAfterAStartWithoutFilesWritesTheDefaults) {
  Start();
  ui.SetText(res::IDC_COMPANY, "公司");
  ui.SetText(res::IDC_TELEPHONE, "+86");
  ui.SetText(res::IDC_WEBSITE, "url");
  ui.AddEntry(res::IDC_POWER, "-1");
  ui.SelectIndex(res::IDC_POWER, 0);
  dlg->OnSave();
  // No port was selected, so `SerialPortNum` is written as 0. The frequency is the start's 0.
  EXPECT_EQ(Get("Tesmar.ini"),
            "SerialPortNum=0\r\nSerialPortBaud=9600\r\nSerialPortData=8\r\nSerialPortParity=None\r\n"
            "SerialPortStop=1\r\nModuleBaud=9600\r\nModuleParity=None\r\nModuleSpeed=9600\r\n"
            "ModuleChannelNumber=0\r\nModuleCarrierFrequency=0\r\nModuleAddress=0\r\nModuleTxPower=-1\r\n");
  // The company field's text is written in code page 936 bytes, like the file read in the test
  // above.
  EXPECT_EQ(Get("Company.ini"), "Company=\xb9\xab\xcb\xbe\r\nTelephone=+86\r\nWebSite=url\r\n");
}

// Spaces around "=" are allowed, and a value ends at the first space. For a repeated key, the
// later line wins. A key without "=" gives an empty value. A value missing from a list selects
// that list's first entry: 99 gives "-1".
TEST_F(Startup, SavedSettingsReadTheirLineRules) {
  PutStartingFiles();
  Put("Tesmar.ini",
      "ModuleAddress=1 2\nSerialPortParity = odd\nOther=1\nModuleChannelNumber=5\n"
      "ModuleChannelNumber=6\nModuleCarrierFrequency\nModuleBaud\nModuleTxPower=99");
  Start();
  EXPECT_EQ(ui.GetText(res::IDC_ADDRESS), "1");
  EXPECT_EQ(Selected(res::IDC_PARITY), "Odd");
  EXPECT_EQ(ui.GetText(res::IDC_CHANNEL), "6");
  EXPECT_EQ(ui.GetText(res::IDC_FREQ), "");
  EXPECT_EQ(Selected(res::IDC_MODULE_BAUD), "1200");  // an empty value selects the first entry
  EXPECT_EQ(Selected(res::IDC_POWER), "-1");
}

// Tesmar.ini is written first. When it fails, Company.ini is not attempted.
TEST_F(Startup, FailedSaveKeepsTheOldFilesAndSaysSo) {
  PutStartingFiles();
  Start();
  // A folder where the file should be: it can neither be replaced nor removed.
  std::remove((dir.path() + "Tesmar.ini").c_str());
  ASSERT_TRUE(testplatform::MakeFolder(dir.path() + "Tesmar.ini"));
  Put("Tesmar.ini/keep", "x");
  dlg->OnSave();
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{"无法保存Tesmar配置文件！"});
  EXPECT_EQ(ui.boxes[0].caption, "");  // the application's name stands in
  EXPECT_EQ(ui.boxes[0].icon, UiOps::Icon::Error);
  EXPECT_EQ(Get("Company.ini"), "");  // not written either

  std::filesystem::remove_all(dir.path() + "Tesmar.ini");
  std::remove((dir.path() + "Company.ini").c_str());
  // Now only Company.ini is blocked. Its box names Company, and Tesmar.ini, written before it,
  // holds data.
  ASSERT_TRUE(testplatform::MakeFolder(dir.path() + "Company.ini"));
  Put("Company.ini/keep", "x");
  ui.boxes.clear();
  dlg->OnSave();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"无法保存Company配置文件！"});
  EXPECT_NE(Get("Tesmar.ini"), "");
}

}  // namespace

namespace {

// Refresh lists the ports anew in the order given and selects the first entry, whatever was
// selected before. The entry tool tips are rebuilt along with the list.
TEST_F(Startup, RefreshRebuildsThePortListAndSelectsTheFirstEntry) {
  PutStartingFiles();
  ports.names = {"COM10", "COM3"};
  Start();
  EXPECT_EQ(ui.SelectedIndex(res::IDC_PORT), 0);  // "0" from the saved file selects the first port
  ports.names = {"COM4", "COM10", "COM3"};
  ui.SelectIndex(res::IDC_PORT, 2);
  dlg->OnRefreshPorts();
  EXPECT_EQ(ui.entries(res::IDC_PORT),
            (std::vector<std::string>{"COM4: /dev/COM4", "COM10: /dev/COM10", "COM3: /dev/COM3"}));
  EXPECT_EQ(Selected(res::IDC_PORT), "COM4: /dev/COM4");
  EXPECT_EQ(ui.control(res::IDC_PORT).entryToolTips[2], "/dev/COM3");

  // Unlike at start-up, an unreadable list on refresh only empties the port list and shows no box.
  ports.result = 0;
  dlg->OnRefreshPorts();
  EXPECT_EQ(ui.EntryCount(res::IDC_PORT), 0);
  EXPECT_TRUE(ui.boxes.empty());  // a refresh says nothing
}

}  // namespace
