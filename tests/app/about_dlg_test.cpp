// The about box's copyright text, read from "Company.ini".
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/AboutDlg.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TempDir.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Case {
  const char* name;
  std::string file;
  std::string shown;
};
// Test output names a case by its name, not by its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AboutText : public ::testing::TestWithParam<Case> {};

TEST_P(AboutText, ShowsTheValueOfTheLastCopyRightLine) {
  TempDir dir;
  WriteFile(dir.path() + "Company.ini", GetParam().file);
  FakeUi ui;
  CAboutDlg dlg(ui, dir.path());
  dlg.InitDialog();
  EXPECT_EQ(ui.control(res::IDC_COPYRIGHT).text, GetParam().shown);
  EXPECT_TRUE(ui.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AboutText,
    ::testing::Values(
        Case{"plain", "CopyRight=ABC\r\n", "ABC"},
        Case{"blanks_around_equals", "  CopyRight = ABC  \n", "ABC"},
        Case{"value_with_a_blank", "CopyRight=A B\r\n", "A"},
        Case{"no_value", "CopyRight=\r\n", ""},
        Case{"lower_case_key", "copyright=ABC\r\n", ""},
        Case{"key_as_prefix_only", "CopyRights=ABC\r\n", ""},
        Case{"two_lines_last_wins", "CopyRight=First\r\nCompany=X\r\nCopyRight=Second", "Second"},
        Case{"later_empty_line_empties", "CopyRight=First\r\nCopyRight\r\n", ""},
        Case{"other_keys_only", "Company=X\r\nWebSite=www.example.com\r\n", ""},
        // "版权所有 2012" in code page 936: shown as the same characters, cut at the blank.
        Case{"code_page_936", "CopyRight=\xB0\xE6\xC8\xA8\xCB\xF9\xD3\xD0 2012\r\n", "版权所有"}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(AboutTextFile, MissingFileLeavesTheFieldEmptyWithoutAMessage) {
  TempDir dir;
  FakeUi ui;
  CAboutDlg dlg(ui, dir.path());
  dlg.InitDialog();
  EXPECT_TRUE(ui.textHistory[res::IDC_COPYRIGHT].empty());
  EXPECT_TRUE(ui.boxes.empty());
}

// Whatever the supplier's file says, and in either language, the box names the program and its
// version; the supplier's text stays as the file has it.
TEST(AboutTextFile, NamesTheProgramAndItsVersionInBothLanguages) {
  EXPECT_STREQ(ProgramVersion(), TESMAR_TEST_VERSION);
  TempDir dir;
  WriteFile(dir.path() + "Company.ini", "CopyRight=\xB0\xE6\xC8\xA8\r\n");  // 版权 in code page 936
  const struct {
    text::Lang lang;
    std::string shown;
  } cases[] = {{text::Lang::Zh, "Tesmar " TESMAR_TEST_VERSION " 版"},
               {text::Lang::En, "Tesmar version " TESMAR_TEST_VERSION}};
  for (const auto& c : cases) {
    text::SetCurrent(c.lang);
    FakeUi ui;
    CAboutDlg dlg(ui, dir.path());
    dlg.InitDialog();
    EXPECT_EQ(ui.control(res::IDC_ABOUT_VERSION).text, c.shown);
    EXPECT_EQ(ui.control(res::IDC_COPYRIGHT).text, "版权");
  }
  text::SetCurrent(text::Lang::Zh);
}

}  // namespace
