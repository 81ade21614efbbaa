// 文件 > 打开设置文件 and 设置文件另存为 on the in-memory controls: a settings file's module settings
// into the fields and back, refused values marked, the line's keys and other lines left alone,
// and the boxes for a file that cannot be read or written.
#include <gtest/gtest.h>

#include "tests/support/DialogFixture.h"

namespace {

using Strings = std::vector<std::string>;
using FileDialog = UiOps::FileDialog;

// A settings file as `tesmar-cli read --save` writes it, after a line of the window's own.
const char kSaved[] =
    "SerialPortNum=COM9\r\nModuleBaud=19200\r\nModuleParity=Even\r\nModuleSpeed=2400\r\n"
    "ModuleChannelNumber=12\r\nModuleCarrierFrequency=434.500\r\nModuleAddress=7\r\n"
    "ModuleTxPower=14\r\n";

struct SettingsFiles : DialogFixture {
  void SetUp() override {
    PutStartingFiles();
    ports.names = {"COM1", "COM3"};
    Start();
  }
  std::string Path(const std::string& name) { return dir.path() + name; }
  // The seven fields as 写入 reads them.
  Strings Fields() {
    return {Selected(res::IDC_MODULE_BAUD), Selected(res::IDC_MODULE_PARITY),
            ui.GetText(res::IDC_ADDRESS),   Selected(res::IDC_AIR_RATE),
            ui.GetText(res::IDC_FREQ),      ui.GetText(res::IDC_CHANNEL),
            Selected(res::IDC_POWER)};
  }
};

TEST_F(SettingsFiles, OpenFillsTheFieldsAndSaveWritesThemBack) {
  Put("golden.ini", kSaved);
  ui.chosenFiles = {Path("golden.ini")};
  dlg->OnOpenSettingsFile();
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0].first, FileDialog::OpenSettings);
  EXPECT_EQ(ui.fileDialogs[0].second, dir.path());  // the files' folder at first
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Fields(), (Strings{"19200", "Even", "7", "2400", "434.500", "12", "14"}));
  EXPECT_EQ(Selected(res::IDC_PORT), "COM1");  // the line's keys are not the module's

  // Saved elsewhere: the same module keys, as read --save writes them. The next dialog starts
  // at the last file.
  ui.SetText(res::IDC_CHANNEL, "13");
  ui.chosenFiles = {Path("copy.ini")};
  dlg->OnSaveSettingsFile();
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.fileDialogs[1], std::make_pair(FileDialog::SaveSettings, Path("golden.ini")));
  EXPECT_EQ(Get("copy.ini"),
            "ModuleBaud=19200\r\nModuleParity=Even\r\nModuleSpeed=2400\r\nModuleChannelNumber=13\r\n"
            "ModuleCarrierFrequency=434.500\r\nModuleAddress=7\r\nModuleTxPower=14\r\n");
  // Over the first file: its other lines stay.
  ui.chosenFiles = {Path("golden.ini")};
  dlg->OnSaveSettingsFile();
  EXPECT_EQ(Get("golden.ini").substr(0, 20), "SerialPortNum=COM9\r\n");
  EXPECT_NE(Get("golden.ini").find("ModuleChannelNumber=13\r\n"), std::string::npos);

  // A cancelled dialog changes nothing.
  dlg->OnOpenSettingsFile();
  dlg->OnSaveSettingsFile();
  EXPECT_EQ(Fields()[5], "13");
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SettingsFiles, AValueTheModuleTypeCannotTakeIsMarked) {
  // A frequency past the profile's range, a power that its list lacks, a parity in small letters
  // (taken), and a channel given twice (the later one counts).
  Put("odd.ini", "ModuleParity=odd\r\nModuleCarrierFrequency=999\r\nModuleTxPower=13\r\n"
                 "ModuleChannelNumber=300\r\nModuleChannelNumber=4\r\n");
  ui.SetText(res::IDC_ADDRESS, "9");
  ui.chosenFiles = {Path("odd.ini")};
  dlg->OnOpenSettingsFile();
  EXPECT_EQ(Selected(res::IDC_MODULE_PARITY), "Odd");
  EXPECT_EQ(ui.GetText(res::IDC_CHANNEL), "4");
  EXPECT_EQ(ui.GetText(res::IDC_ADDRESS), "9");  // not in the file: as it was
  EXPECT_EQ(ui.GetText(res::IDC_FREQ), "999");
  EXPECT_TRUE(ui.control(res::IDC_FREQ).marked);
  EXPECT_EQ(ui.SelectedIndex(res::IDC_POWER), -1);
  EXPECT_TRUE(ui.control(res::IDC_POWER).marked);
  EXPECT_FALSE(ui.control(res::IDC_CHANNEL).marked);
  ASSERT_EQ(BoxTexts(), Strings{"文件中有设置值不符合当前的模块类型，已在相应的输入框中标出。"});
  EXPECT_EQ(ui.boxes[0].details.rfind(Path("odd.ini") + "\n\n载波频率", 0), 0u) << ui.boxes[0].details;

  // Such fields are not saved: they stay marked, and no dialog asks where.
  ui.boxes.clear();
  ui.chosenFiles = {Path("never.ini")};
  dlg->OnSaveSettingsFile();
  EXPECT_EQ(BoxTexts(), Strings{"有设置值不符合当前的模块类型，已在相应的输入框中标出。设置文件未保存。"});
  EXPECT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_TRUE(ui.control(res::IDC_FREQ).marked);
  EXPECT_EQ(Get("never.ini"), "");
}

TEST_F(SettingsFiles, AFileThatCannotBeReadOrWrittenGetsItsBox) {
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* box;
  };
  Put("none.ini", "SerialPortNum=COM3\r\nOther=1\r\n");
  ASSERT_TRUE(Block("folder.ini"));
  ui.SetText(res::IDC_FREQ, "433.500");  // the window starts with 0, below the profile's range
  const Case cases[] = {
      {"missing", [&] { ui.chosenFiles = {Path("missing.ini")}; dlg->OnOpenSettingsFile(); },
       "无法读取设置文件！"},
      {"no module key", [&] { ui.chosenFiles = {Path("none.ini")}; dlg->OnOpenSettingsFile(); },
       "该文件中没有模块设置。"},
      {"a folder in the way", [&] { ui.chosenFiles = {Path("folder.ini")}; dlg->OnSaveSettingsFile(); },
       "无法保存设置文件！"},
  };
  const Strings before = Fields();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.boxes.clear();
    c.act();
    ASSERT_EQ(BoxTexts(), Strings{c.box});
    EXPECT_NE(ui.boxes[0].details.find(c.name == std::string("no module key") ? "none.ini" : ".ini"),
              std::string::npos);
  }
  EXPECT_EQ(Fields(), before);
  EXPECT_EQ(Get("folder.ini/keep"), "x");
}

}  // namespace
