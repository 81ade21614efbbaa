// 文件 > 打开设置文件 and 设置文件另存为 on the in-memory controls: a settings file's module settings
// into the fields and back, refused values marked, the line's keys and other lines left alone,
// and the boxes for a file that cannot be read or written.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/Paths.h"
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
  desktop.documents = "/home/user/Documents";
  Put("golden.ini", kSaved);
  ui.chosenFiles = {Path("golden.ini")};
  ui.SetText(res::IDC_MODULE_STATUS, "写入成功");  // what an earlier write left
  dlg->OnOpenSettingsFile();
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0].first, FileDialog::OpenSettings);
  EXPECT_EQ(ui.fileDialogs[0].second,
            "/home/user/Documents" + std::string(1, cfg::kPathSeparator));  // the user's documents at first
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Fields(), (Strings{"19200", "Even", "7", "2400", "434.500", "12", "14"}));
  EXPECT_EQ(Selected(res::IDC_PORT), "COM1: /dev/COM1");  // the line's keys are not the module's
  // The fields now come from the file, not from the module: the status and the title say so.
  EXPECT_EQ(ui.GetText(res::IDC_MODULE_STATUS), "文件已载入");
  EXPECT_EQ(ui.control(res::IDC_MODULE_STATUS).toolTip, Path("golden.ini"));
  EXPECT_EQ(ui.title, "golden.ini - ORV-Tesmar");

  // Saved elsewhere: the same module keys, as read --save writes them. The next dialog starts
  // at the last file.
  ui.SetText(res::IDC_CHANNEL, "13");
  ui.chosenFiles = {Path("copy.ini")};
  dlg->OnSaveSettingsFile();
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.fileDialogs[1], std::make_pair(FileDialog::SaveSettings, Path("golden.ini")));
  EXPECT_EQ(ui.title, "copy.ini - ORV-Tesmar");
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

// The start found no module settings: the frequency field shows the program's 0, which the
// module type cannot take. That is no value of the user's, so it keeps no other from the file.
TEST_F(SettingsFiles, AFieldThatHoldsNoValueIsLeftOutNotRefused) {
  ASSERT_EQ(ui.GetText(res::IDC_FREQ), "0");
  EXPECT_EQ(desktop.documents, "");  // no documents folder: the dialog's own start
  Put("old.ini", "SerialPortNum=COM9\r\nModuleCarrierFrequency=434.000\r\nModuleAddress=3\r\n");
  ui.chosenFiles = {Path("old.ini")};
  dlg->OnSaveSettingsFile();
  EXPECT_EQ(BoxTexts(), Strings{});
  EXPECT_EQ(ui.fileDialogs.at(0).second, "");
  EXPECT_FALSE(ui.control(res::IDC_FREQ).marked);
  // The file keeps its own frequency.
  EXPECT_EQ(Get("old.ini"),
            "SerialPortNum=COM9\r\nModuleCarrierFrequency=434.000\r\nModuleBaud=9600\r\n"
            "ModuleParity=None\r\nModuleSpeed=9600\r\nModuleChannelNumber=0\r\nModuleAddress=0\r\n"
            "ModuleTxPower=-1\r\n");

  // A value that was typed, or that a file or the module gave, is refused as before.
  const std::function<void()> givers[] = {
      [&] { ui.SetText(res::IDC_FREQ, "1"); },
      [&] {
        Put("zero.ini", "ModuleCarrierFrequency=0\r\n");
        ui.chosenFiles = {Path("zero.ini")};
        dlg->OnOpenSettingsFile();
      },
  };
  for (const auto& give : givers) {
    give();
    ui.boxes.clear();
    ui.chosenFiles = {Path("never.ini")};
    dlg->OnSaveSettingsFile();
    EXPECT_EQ(BoxTexts(), Strings{"有设置值不符合当前的模块类型，已在相应的输入框中标出。设置文件未保存。"});
    EXPECT_TRUE(ui.control(res::IDC_FREQ).marked);
    EXPECT_EQ(Get("never.ini"), "");
  }
}

// The starting files as they ship: every module setting's field holds a value that the selected
// type takes, so that 写入 and 设置文件另存为 take them all.
struct ShippedFiles : DialogFixture {};

TEST_F(ShippedFiles, GiveFieldsThatTheDefaultModuleTypeTakes) {
  namespace fs = std::filesystem;
  for (const auto& e : fs::directory_iterator(fs::u8path(TESMAR_STARTING_FILES)))
    fs::copy_file(e.path(), fs::u8path(dir.path()) / e.path().filename());
  ports.names = {"COM1"};
  Start();
  EXPECT_EQ(BoxTexts(), Strings{});
  dlg->OnWriteSettings();  // no port is open: nothing is sent, but the values are checked
  for (int id : {res::IDC_MODULE_BAUD, res::IDC_MODULE_PARITY, res::IDC_AIR_RATE, res::IDC_CHANNEL,
                 res::IDC_FREQ, res::IDC_ADDRESS, res::IDC_POWER})
    EXPECT_FALSE(ui.control(id).marked) << id << " " << ui.GetText(id);
  EXPECT_EQ(ui.control(res::IDC_MODULE_STATUS).toolTip, "");  // no refusal named

  Put("out.ini", "");
  ui.chosenFiles = {dir.path() + "out.ini"};
  dlg->OnSaveSettingsFile();
  EXPECT_EQ(BoxTexts(), Strings{});
  EXPECT_EQ(Get("out.ini"),
            "ModuleBaud=9600\r\nModuleParity=None\r\nModuleSpeed=9600\r\nModuleChannelNumber=0\r\n"
            "ModuleCarrierFrequency=433.000\r\nModuleAddress=0\r\nModuleTxPower=-1\r\n");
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
