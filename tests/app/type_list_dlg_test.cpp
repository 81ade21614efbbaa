// The module type dialog's logic: loading the list from "Type.ini" and storing it back.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/TypeListDlg.h"
#include "res/Resource.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPlatform.h"

namespace {

using Names = std::vector<std::string>;
constexpr int kList = res::IDC_TYPE_LIST;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class TypeListDlg : public ::testing::Test {
 protected:
  std::string Path() const { return dir.path() + "Type.ini"; }
  void Write(const std::string& bytes) { std::ofstream(Path(), std::ios::binary) << bytes; }

  // Opens the dialog on the file as it is now.
  CTesmar_SETTING& Open() {
    ui = FakeUi();
    dlg = std::make_unique<CTesmar_SETTING>(ui, dir.path());
    dlg->InitDialog();
    return *dlg;
  }

  TempDir dir;
  FakeUi ui;
  std::unique_ptr<CTesmar_SETTING> dlg;
};

TEST_F(TypeListDlg, LoadsNamesAndSelectsTheStoredOne) {
  struct Case {
    std::string file;
    Names entries;
    int selected;
  };
  const Case cases[] = {
      {"Type=A,B,C\r\nSelType=B\r\n", {"A", "B", "C"}, 1},
      {" Type = A , B\nSelType=B", {"A", "B"}, 1},
      {"Type A B\nSelType A", {"A", "B"}, 0},
      {"type=X\nTypes=Y\nType=A,B\nSelType=B C", {"A", "B"}, 1},  // keys are whole, case counts
      {"Type=A\r\nType=B\r\nSelType=B\r\n", {"A", "B"}, 1},
      {"Type=X-1,X\nSelType=X\n", {"X-1", "X"}, 1},  // the second entry is looked at first
      {"Type=X,X-1\nSelType=X\n", {"X", "X-1"}, 1},
      {"Type=A,B\nSelType=a\n", {"A", "B"}, 0},  // case is ignored
      {"Type=A,B\nSelType=Z\n", {"A", "B"}, 0},  // no match keeps the first entry
      {"SelType=B\nType=A,B\n", {"A", "B"}, 1},  // line order does not matter
      {"Type=A,B\n", {"A", "B"}, 0},             // no stored name
      {"Type=A,A\nSelType=A\n", {"A", "A"}, 1},  // duplicates stay
      {"SelType=B\n", {}, -1},
      {"", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file);
    Open();
    EXPECT_EQ(ui.entries(kList), c.entries);
    EXPECT_EQ(ui.SelectedIndex(kList), c.selected);
    EXPECT_TRUE(ui.boxes.empty());
  }
}

TEST_F(TypeListDlg, ChineseNamesShowAsCharactersAndAreStoredAsTheSameBytes) {
  // "模块A" and "模块B" in code page 936.
  const std::string a = "\xC4\xA3\xBF\xE9" "A", b = "\xC4\xA3\xBF\xE9" "B";
  Write("Type=" + a + "," + b + "\r\nSelType=" + b + "\r\n");
  Open();
  EXPECT_EQ(ui.entries(kList), (Names{"模块A", "模块B"}));
  EXPECT_EQ(ui.SelectedIndex(kList), 1);
  ui.SelectIndex(kList, 0);
  EXPECT_TRUE(dlg->OnOK());
  EXPECT_EQ(ReadFile(Path()), "Type=" + a + "," + b + "\r\nSelType=" + a + "\r\n");
}

TEST_F(TypeListDlg, OkRewritesTheFileInItsTwoLineForm) {
  Write("# types\r\n Type = A , B\nType=C\n\nSelType = B extra\nOther=1");
  Open();
  EXPECT_TRUE(dlg->OnOK());
  EXPECT_EQ(ReadFile(Path()), "Type=A,B,C\r\nSelType=B\r\n");
}

TEST_F(TypeListDlg, OkStoresTheNewSelectionAndTheNextOpeningShowsIt) {
  Write("Type=N1,N2,N3\r\nSelType=N1\r\n");
  Open();
  ui.SelectIndex(kList, 2);
  EXPECT_TRUE(dlg->OnOK());
  EXPECT_EQ(ReadFile(Path()), "Type=N1,N2,N3\r\nSelType=N3\r\n");
  Open();
  EXPECT_EQ(ui.SelectedIndex(kList), 2);
  EXPECT_EQ(dlg->selType(), "N3");
}

TEST_F(TypeListDlg, CancelLeavesTheFileByteForByte) {
  const std::string original = "Type = A , B\nSelType=Z\n# note\r\n";
  Write(original);
  Open();
  ui.SelectIndex(kList, 1);
  dlg.reset();  // Cancel, Escape and the close box only end the dialog
  EXPECT_EQ(ReadFile(Path()), original);
}

TEST_F(TypeListDlg, MissingFileGivesTheMessageAndAnEmptyList) {
  Open();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "无法打开配置文件！");
  EXPECT_EQ(ui.boxes[0].caption, "");  // the application's name
  EXPECT_EQ(ui.boxes[0].icon, UiOps::Icon::None);
  EXPECT_EQ(ui.EntryCount(kList), 0);
  EXPECT_EQ(ui.SelectedIndex(kList), -1);
}

TEST_F(TypeListDlg, OkWithAnEmptyListClosesAndKeepsTheFile) {
  Open();  // no file
  EXPECT_TRUE(dlg->OnOK());
  EXPECT_FALSE(testplatform::Exists(Path()));  // nothing was created

  const std::string original = "SelType=OLD\r\nType=\r\n";
  Write(original);
  Open();
  EXPECT_TRUE(dlg->OnOK());
  EXPECT_EQ(ReadFile(Path()), original);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(TypeListDlg, FileThatCannotBeCreatedKeepsTheDialogOpen) {
  Write("Type=A,B\r\nSelType=A\r\n");
  Open();
  ui.SelectIndex(kList, 1);
  // A folder now stands where the file is to go: no file can replace it, also not for root.
  ASSERT_EQ(unlink(Path().c_str()), 0);
  ASSERT_TRUE(testplatform::MakeFolder(Path()));
  EXPECT_FALSE(dlg->OnOK());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "无法创建配置文件！");
  EXPECT_EQ(ui.boxes[0].caption, "");
  EXPECT_EQ(ui.boxes[0].icon, UiOps::Icon::Error);
  EXPECT_EQ(dir.Count(), 1);  // no temporary file is left behind

  ASSERT_EQ(rmdir(Path().c_str()), 0);
  EXPECT_TRUE(dlg->OnOK());  // OK again once the way is clear
  EXPECT_EQ(ReadFile(Path()), "Type=A,B\r\nSelType=B\r\n");
}

}  // namespace
