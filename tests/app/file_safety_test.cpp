// The text files under hostile conditions, through the dialogs: files too large to read, a type
// list too long to show, leftovers of killed saves, and saves that fail.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/AboutDlg.h"
#include "app/TypeListDlg.h"
#include "config/TextFile.h"
#include "config/TypeList.h"
#include "tests/support/DialogFixture.h"
#include "tests/support/OrdinaryUser.h"

namespace {

namespace fs = std::filesystem;

// text and then a line of filler, size bytes in all; the filler is no key and changes nothing.
std::string Padded(const std::string& text, size_t size) {
  return text + std::string(size - text.size() - 2, ';') + "\r\n";
}

class FileSafety : public DialogFixture {
 protected:
  // A start on fresh controls, as the program's next run.
  void Restart() {
    dlg.reset();
    ui = FakeUi();
    ui.SetSorted(res::IDC_DATABITS);
    Start();
  }
  bool HasBox(const std::string& text) {
    for (const auto& b : ui.boxes)
      if (b.text == text) return true;
    return false;
  }
};

TEST_F(FileSafety, EachFileIsReadUpToTheLimitAndNotBeyond) {
  struct Row {
    const char* file;
    std::string text;
    const char* box;  // shown when the file is too large
    std::function<bool(FileSafety&)> applied;
  };
  const Row rows[] = {
      {"Type.ini", "Type=T2,T1\r\nSelType=T1\r\n", "配置文件Type读取错误！",
       [](FileSafety& t) { return t.dlg->selType() == "T1"; }},
      {"T1.ini", "PowerStart=5\r\nPowerStep=1\r\nPowerEnd=6\r\n", "配置文件File读取错误！",
       [](FileSafety& t) {
         return t.ui.entries(res::IDC_POWER) == std::vector<std::string>{"5", "6"};
       }},
      {"Tesmar.ini", "ModuleAddress=7\r\n", "配置文件Tesmar读取错误！",
       [](FileSafety& t) { return t.ui.GetText(res::IDC_ADDRESS) == "7"; }},
      {"Company.ini", "Company=C\r\n", "配置文件Company读取错误！",
       [](FileSafety& t) { return t.ui.GetText(res::IDC_COMPANY) == "C"; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    PutStartingFiles();
    Put(row.file, Padded(row.text, cfg::kMaxFileBytes));
    Restart();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(row.applied(*this));

    Put(row.file, Padded(row.text, cfg::kMaxFileBytes + 1));
    Restart();
    EXPECT_TRUE(HasBox(row.box));
    EXPECT_FALSE(row.applied(*this));
  }

  // The about box and the module type dialog read two of them on their own.
  for (size_t size : {cfg::kMaxFileBytes, cfg::kMaxFileBytes + 1}) {
    const bool fits = size == cfg::kMaxFileBytes;
    Put("Company.ini", Padded("CopyRight=(C)\r\n", size));
    FakeUi about;
    CAboutDlg(about, dir.path()).InitDialog();
    EXPECT_EQ(about.GetText(res::IDC_COPYRIGHT), fits ? "(C)" : "");

    Put("Type.ini", Padded("Type=A,B\r\n", size));
    FakeUi types;
    CTesmar_SETTING(types, dir.path()).InitDialog();
    EXPECT_EQ(types.EntryCount(res::IDC_TYPE_LIST), fits ? 2 : 0);
    EXPECT_EQ(types.boxes.size(), fits ? 0u : 1u);
  }
}

// The module type dialog shows a list whole, with the stored type selected wherever it stands, or
// refuses it: a list longer than it takes is never shown in part, and OK then leaves the file as
// it is, byte for byte; no choice is stored that the user did not make.
TEST_F(FileSafety, TheTypeListIsShownWholeOrRefusedAndNoChoiceIsMadeForTheUser) {
  const size_t kMax = cfg::kMaxTypeNames;
  struct Case {
    size_t count;
    size_t selected;  // SelType names the type of this index
  } cases[] = {{kMax, 5}, {kMax, kMax - 1}, {kMax + 1, 5}, {kMax + 1, kMax}, {kMax + 500, kMax + 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " types, the stored one at " + std::to_string(c.selected));
    std::string names;
    for (size_t i = 0; i < c.count; ++i) names += (i > 0 ? "," : "") + ("T" + std::to_string(i));
    const std::string stored = "T" + std::to_string(c.selected);
    const std::string file = "Type=" + names + "\r\nSelType=" + stored + "\r\n";
    Put("Type.ini", file);
    FakeUi types;
    CTesmar_SETTING dlgTypes(types, dir.path());
    dlgTypes.InitDialog();
    if (c.count <= kMax) {
      EXPECT_TRUE(types.boxes.empty());
      EXPECT_EQ(types.EntryCount(res::IDC_TYPE_LIST), static_cast<int>(c.count));
      EXPECT_EQ(types.SelectedText(res::IDC_TYPE_LIST), stored);
      ASSERT_TRUE(dlgTypes.OnOK());
      EXPECT_EQ(Get("Type.ini"), file);  // OK without a change stores what was there
      types.SelectIndex(res::IDC_TYPE_LIST, 9);
      ASSERT_TRUE(dlgTypes.OnOK());
      EXPECT_EQ(Get("Type.ini"), "Type=" + names + "\r\nSelType=T9\r\n");
    } else {
      ASSERT_EQ(types.boxes.size(), 1u);
      EXPECT_EQ(types.boxes[0].text,
                "Type.ini 中的模块类型多于 1000 个，本窗口最多只能列出 1000 个。文件保持不变；"
                "请先在文件中删减型号，再打开本窗口。");
      EXPECT_EQ(types.boxes[0].icon, UiOps::Icon::Exclamation);
      EXPECT_EQ(types.EntryCount(res::IDC_TYPE_LIST), 0);
      ASSERT_TRUE(dlgTypes.OnOK());
      EXPECT_EQ(Get("Type.ini"), file);
    }
  }
}

TEST_F(FileSafety, StartRemovesLeftoversOfKilledSaves) {
  PutStartingFiles();
  const char* leftovers[] = {".Type.ini.saving", ".Tesmar.ini.saving", ".Company.ini.saving"};
  for (const char* name : leftovers) Put(name, "Ser");
  Put("Tesmar.ini.bak", "mine");
  Restart();
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(dir.path() + name)) << name;
  EXPECT_EQ(Get("Tesmar.ini.bak"), "mine");
}

// Each save runs as an ordinary user: root may write anywhere and read anything. The details name
// the file of the step that failed, with that step's reason; the box has the error icon.
TEST_F(FileSafety, AFailedSaveNamesTheFileAndTheReason) {
  struct Row {
    const char* what;
    std::function<void(FileSafety&)> prepare;
    std::string file, box, reason;
    text::Lang lang = text::Lang::Zh;
  };
  const auto folderAt = [](const char* name) {
    return [name](FileSafety& t) {
      fs::remove(t.dir.path() + name);
      fs::create_directories(t.dir.path() + name + "/keep");
    };
  };
  const Row rows[] = {
      {"a folder where Tesmar.ini was", folderAt("Tesmar.ini"), "Tesmar.ini",
       "无法保存Tesmar配置文件！", "Is a directory"},
      {"a folder where Company.ini was", folderAt("Company.ini"), "Company.ini",
       "无法保存Company配置文件！", "Is a directory"},
      {"a folder in the place of the temporary file", folderAt(".Tesmar.ini.saving"),
       ".Tesmar.ini.saving", "无法保存Tesmar配置文件！", "Is a directory"},
      {"the program's folder is gone", [](FileSafety& t) { fs::remove_all(t.dir.path()); },
       "", "无法保存Tesmar配置文件！", "No such file or directory"},
      {"a folder the user may not write",
       [](FileSafety& t) { chmod(t.dir.path().c_str(), 0555); }, ".Tesmar.ini.saving",
       "无法保存Tesmar配置文件！", "Permission denied"},
      {"in English, the file with its extension", folderAt("Tesmar.ini"), "Tesmar.ini",
       "Cannot save the configuration file Tesmar.ini!", "Is a directory", text::Lang::En},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::create_directories(dir.path());
    PutStartingFiles();
    Restart();
    text::SetCurrent(row.lang);
    const std::string why = testplatform::RunAsOrdinaryUser([&] {
      row.prepare(*this);
      dlg->OnSave();
      chmod(dir.path().c_str(), 0700);
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, row.box);
      EXPECT_EQ(ui.boxes[0].caption, "");
      EXPECT_EQ(ui.boxes[0].icon, UiOps::Icon::Error);
      EXPECT_EQ(ui.boxes[0].details, dir.path() + row.file + "\n" + row.reason);
    }, dir.path());
    text::SetCurrent(text::Lang::Zh);
    if (!why.empty()) GTEST_SKIP() << why;
    fs::remove_all(dir.path() + row.file);
  }

  // The module type dialog's OK is a save as well.
  fs::create_directories(dir.path());
  Put("Type.ini", "Type=A,B\r\n");
  FakeUi types;
  CTesmar_SETTING dlgTypes(types, dir.path());
  dlgTypes.InitDialog();
  folderAt("Type.ini")(*this);
  EXPECT_FALSE(dlgTypes.OnOK());
  ASSERT_EQ(types.boxes.size(), 1u);
  EXPECT_EQ(types.boxes[0].text, "无法创建配置文件！");
  EXPECT_EQ(types.boxes[0].details, dir.path() + "Type.ini\nIs a directory");
}

// A file that the program could not read may hold what the user wants kept, such as the about
// box's copyright line: a save leaves it as it is and says why. As with any failed save, the
// settings are saved before the support information, which waits for them.
TEST_F(FileSafety, ASaveNeverReplacesAFileItCouldNotRead) {
  const struct {
    const char* what;
    const char* file;
    std::string bytes;
    mode_t mode;
    const char* box;
    const char* reason;
    const char* other;  // the other file, and how it starts after the save
    const char* otherAfter;
  } rows[] = {
      {"Company.ini over the size bound", "Company.ini",
       Padded("CopyRight=(C)\r\nCompany=C\r\n", cfg::kMaxFileBytes + 1), 0644,
       "无法保存Company配置文件！", "File too large", "Tesmar.ini", "SerialPortNum=0\r\n"},
      {"Company.ini without read permission", "Company.ini", "CopyRight=(C)\r\n", 0200,
       "无法保存Company配置文件！", "Permission denied", "Tesmar.ini", "SerialPortNum=0\r\n"},
      {"Tesmar.ini over the size bound", "Tesmar.ini",
       Padded("ModuleAddress=7\r\n", cfg::kMaxFileBytes + 1), 0644, "无法保存Tesmar配置文件！",
       "File too large", "Company.ini", "other"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    PutStartingFiles();
    Restart();
    const std::string why = testplatform::RunAsOrdinaryUser([&] {
      const std::string path = dir.path() + row.file;
      Put(row.file, row.bytes);
      chmod(path.c_str(), row.mode);
      Put(row.other, "other");
      dlg->OnSave();
      chmod(path.c_str(), 0644);
      EXPECT_TRUE(Get(row.file) == row.bytes) << row.file << " was changed";
      EXPECT_EQ(Get(row.other).rfind(row.otherAfter, 0), 0u) << Get(row.other);
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, row.box);
      EXPECT_EQ(ui.boxes[0].details, path + "\n" + row.reason);
    }, dir.path());
    if (!why.empty()) GTEST_SKIP() << why;
  }
}

// 设置文件另存为 replaces what tesmar-cli's --save replaces, and refuses the rest as it does: a
// link (the file it leads to stays as it is), a read-only file, and what is no regular file.
TEST_F(FileSafety, SaveSettingsAsRefusesALinkAndAReadOnlyFile) {
  PutStartingFiles();
  Restart();
  ui.SetText(res::IDC_FREQ, "433.500");  // the window starts with 0, below the profile's range
  Put("target.ini", "ModuleChannelNumber=1\r\n");
  fs::create_symlink(dir.path() + "target.ini", dir.path() + "link.ini");
  Put("readonly.ini", "ModuleChannelNumber=2\r\n");
  chmod((dir.path() + "readonly.ini").c_str(), 0444);
  ASSERT_EQ(mkfifo((dir.path() + "fifo.ini").c_str(), 0600), 0);
  const struct {
    const char* file;
    const char* box;
    text::Lang lang = text::Lang::Zh;
  } rows[] = {
      {"link.ini", "设置文件未保存：所选文件是符号链接，“设置文件另存为”不会用文件替换它。请另选一个文件。"},
      {"readonly.ini", "设置文件未保存：所选文件是只读文件，“设置文件另存为”不会替换它。请另选一个文件。"},
      {"fifo.ini", "设置文件未保存：所选的不是普通文件，“设置文件另存为”只写普通文件。请另选一个文件。"},
      {"link.ini",
       "The settings file was not saved: the file chosen is a symbolic link, which Save settings as "
       "does not replace with a file. Choose another file.",
       text::Lang::En},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    text::SetCurrent(row.lang);
    ui.boxes.clear();
    ui.chosenFiles = {dir.path() + row.file};
    dlg->OnSaveSettingsFile();
    text::SetCurrent(text::Lang::Zh);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, row.box);
    EXPECT_EQ(ui.boxes[0].details, dir.path() + row.file);
  }
  EXPECT_TRUE(fs::is_symlink(dir.path() + "link.ini"));
  EXPECT_EQ(Get("target.ini"), "ModuleChannelNumber=1\r\n");
  EXPECT_EQ(Get("readonly.ini"), "ModuleChannelNumber=2\r\n");
  EXPECT_EQ(fs::status(dir.path() + "fifo.ini").type(), fs::file_type::fifo);
  // A file the user may write is replaced.
  ui.boxes.clear();
  ui.chosenFiles = {dir.path() + "target.ini"};
  dlg->OnSaveSettingsFile();
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_NE(Get("target.ini").find("ModuleCarrierFrequency=433.500"), std::string::npos);
}

}  // namespace
