// The clock labels' texts and the help command.
#include <gtest/gtest.h>

#include <fstream>

#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/TesmarClock.h"
#include "app/TesmarDlg.h"
#include "config/Paths.h"
#include "res/Resource.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPlatform.h"

namespace {

std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// Sets the process's time zone for one test and restores it afterwards.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    tz_.emplace("TZ", tz);
    tzset();
  }
  ~TimeZone() {
    tz_.reset();
    tzset();
  }

 private:
  std::optional<testplatform::ScopedEnv> tz_;
};

TEST(ClockText, FormatsTimeAndDateWithLeadingZeros) {
  struct Case {
    std::tm when;
    const char* time;
    const char* date;
  };
  const Case cases[] = {
      {At(2012, 6, 6, 14, 5, 9), "14时05分09秒", "12年06月06日"},
      {At(2009, 1, 2, 3, 4, 5), "03时04分05秒", "09年01月02日"},
      {At(1999, 10, 1, 0, 0, 0), "00时00分00秒", "99年10月01日"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clocktext::Format(c.when, clocktext::TimeFormat()), c.time);
    EXPECT_EQ(clocktext::Format(c.when, clocktext::DateFormat()), c.date);
  }
}

// The English window writes the date as ISO 8601 does, with the whole year: "26-12-17" reads
// as the 26th in much of the world.
TEST(ClockText, EnglishDateIsIso) {
  text::SetCurrent(text::Lang::En);
  const std::tm when = At(2026, 12, 17, 9, 5, 3);
  EXPECT_EQ(clocktext::Format(when, clocktext::DateFormat()), "2026-12-17");
  EXPECT_EQ(clocktext::Format(At(1999, 1, 2, 0, 0, 0), clocktext::DateFormat()), "1999-01-02");
  EXPECT_EQ(clocktext::Format(when, clocktext::TimeFormat()), "09:05:03");
  text::SetCurrent(text::Lang::Zh);
}

TEST(ClockText, ShowsALeapSecond) {
  if (!testplatform::kLeapSeconds) GTEST_SKIP() << "this C library's strftime() has no leap second";
  const std::tm when = At(2000, 12, 31, 23, 59, 60);
  EXPECT_EQ(clocktext::Format(when, clocktext::TimeFormat()), "23时59分60秒");
  EXPECT_EQ(clocktext::Format(when, clocktext::DateFormat()), "00年12月31日");
}

TEST(ClockText, TextLongerThan127BytesIsEmpty) {
  const std::tm when = At(2012, 6, 6, 14, 5, 9);
  EXPECT_EQ(clocktext::Format(when, (std::string(125, 'x') + "%H").c_str()).size(), 127u);
  EXPECT_EQ(clocktext::Format(when, std::string(128, 'x').c_str()), "");
  EXPECT_EQ(clocktext::Format(when, (std::string(126, 'x') + "%H").c_str()), "");
}

TEST(ClockText, UsesLocalTime) {
  const std::time_t newYearUtc2009 = 1230768000;  // 2009-01-01 00:00:00 UTC
  {
    TimeZone utc("UTC0");
    EXPECT_EQ(clocktext::FormatLocal(newYearUtc2009, clocktext::DateFormat()), "09年01月01日");
    EXPECT_EQ(clocktext::FormatLocal(newYearUtc2009, clocktext::TimeFormat()), "00时00分00秒");
  }
  {
    TimeZone west("XST5");  // five hours behind: still the last evening of 2008
    EXPECT_EQ(clocktext::FormatLocal(newYearUtc2009, clocktext::DateFormat()), "08年12月31日");
    EXPECT_EQ(clocktext::FormatLocal(newYearUtc2009, clocktext::TimeFormat()), "19时00分00秒");
  }
}

TEST(ClockText, TimeWithoutLocalTimeIsEmpty) {
  // A year beyond what the broken-down time can hold.
  EXPECT_EQ(clocktext::FormatLocal(std::numeric_limits<std::time_t>::max(), clocktext::DateFormat()), "");
}

// Answers each open as told: at once, or when the test says (as xdg-open ends later).
class FakeDesktop : public Desktop {
 public:
  void OpenDocument(const std::string& path, Done done) override {
    documents.push_back(path);
    if (later) pending = std::move(done);
    else done(opens ? kOpened : kNoApplication, reason);
  }
  void OpenUrl(const std::string&, Done done) override { done(kNoApplication, std::string()); }
  void Beep() override {}
  bool opens = true;
  bool later = false;
  std::string reason;
  Done pending;
  std::vector<std::string> documents;
};

struct DlgFixture : ::testing::Test {
  FakeUi ui;
  FakeDispatcher dispatcher;
  FakeDesktop desktop;
  TempDir dir;
  DlgServices Services(Desktop* d) {
    DlgServices s;
    s.ui = &ui;
    s.dispatcher = &dispatcher;
    s.desktop = d;
    s.exeDir = dir.path();
    return s;
  }
};

// The labels as a user in a zone eight hours ahead of UTC reads them, worked out here from the
// UTC calendar.
std::string LocalTextAt(std::time_t when, bool date) {
  const std::time_t local = when + 8 * 3600;
  const std::tm t = *std::gmtime(&local);
  char text[64];
  if (date) {
    std::snprintf(text, sizeof text, "%02d年%02d月%02d日", t.tm_year % 100, t.tm_mon + 1,
                  t.tm_mday);
  } else {
    std::snprintf(text, sizeof text, "%02d时%02d分%02d秒", t.tm_hour, t.tm_min, t.tm_sec);
  }
  return text;
}

TEST_F(DlgFixture, ClockTickShowsTheLocalTimeAndDateEveryTimeAndOnlyForItsTimer) {
  TimeZone east("XST-8");
  CTesmarDlg dlg(Services(nullptr));
  const std::time_t before = std::time(nullptr);
  dlg.OnClockTick(res::kClockTimerId);
  dlg.OnClockTick(res::kClockTimerId);
  const std::time_t after = std::time(nullptr);
  dlg.OnClockTick(res::kClockTimerId + 1);

  ASSERT_EQ(ui.textHistory[res::IDC_TIME].size(), 2u);
  ASSERT_EQ(ui.textHistory[res::IDC_DATE].size(), 2u);
  const std::string time = ui.control(res::IDC_TIME).text;
  const std::string date = ui.control(res::IDC_DATE).text;
  bool shown = false;  // the labels show one moment of the ticks, the same in both
  for (std::time_t t = before; t <= after; ++t)
    shown = shown || (time == LocalTextAt(t, false) && date == LocalTextAt(t, true));
  EXPECT_TRUE(shown) << date << " " << time;
}

TEST_F(DlgFixture, HelpOpensTheManualOfTheWindowsLanguage) {
  CTesmarDlg dlg(Services(&desktop));
  dlg.InitDialog();
  const size_t boxes = ui.boxes.size();
  dlg.OnHelpDocument();
  ASSERT_EQ(desktop.documents.size(), 1u);
  EXPECT_EQ(desktop.documents[0], dir.path() + "help.pdf");
  EXPECT_EQ(ui.boxes.size(), boxes);

  // In English, the English manual where it lies beside the Chinese one.
  std::ofstream(dir.path() + "help.en.pdf") << "%PDF";
  text::SetCurrent(text::Lang::En);
  dlg.OnHelpDocument();
  text::SetCurrent(text::Lang::Zh);
  ASSERT_EQ(desktop.documents.size(), 2u);
  EXPECT_EQ(desktop.documents[1], dir.path() + "help.en.pdf");

  // When no program opens it, a box says where it lies, with the opener's reason.
  desktop.opens = false;
  desktop.documents.clear();
  dlg.OnHelpDocument();
  ASSERT_EQ(ui.boxes.size(), boxes + 1);
  EXPECT_EQ(ui.boxes.back().text, "无法打开帮助文档。请用 PDF 阅读器打开：" + dir.path() + "help.pdf");
  EXPECT_EQ(ui.boxes.back().icon, UiOps::Icon::Exclamation);
  desktop.reason = "xdg-open: no method available for opening 'help.pdf'";
  dlg.OnHelpDocument();
  ASSERT_EQ(ui.boxes.size(), boxes + 2);
  EXPECT_EQ(ui.boxes.back().text, "无法打开帮助文档。请用 PDF 阅读器打开：" + dir.path() +
                                      "help.pdf\n\nxdg-open: no method available for opening 'help.pdf'");
  // An opener that answers later is heard then; after the dialog has gone, no more.
  desktop.later = true;
  dlg.OnHelpDocument();
  EXPECT_EQ(ui.boxes.size(), boxes + 2);
  desktop.pending(Desktop::kNoApplication, "");
  EXPECT_EQ(ui.boxes.size(), boxes + 3);
  {
    CTesmarDlg gone(Services(&desktop));
    gone.InitDialog();
    gone.OnHelpDocument();
  }
  const size_t before = ui.boxes.size();
  desktop.pending(Desktop::kNoApplication, "");
  EXPECT_EQ(ui.boxes.size(), before);
  desktop.later = false;
  desktop.reason.clear();
  desktop.opens = true;
  desktop.documents.clear();

  CTesmarDlg withoutDesktop(Services(nullptr));
  withoutDesktop.InitDialog();
  withoutDesktop.OnHelpDocument();  // nothing to open with: nothing happens

  // Installed, the manual lies in the documentation folder, apart from the text files.
  DlgServices installed = Services(&desktop);
  installed.manualDir = "/usr/share/doc/tesmar";
  CTesmarDlg fromPackage(installed);
  fromPackage.InitDialog();
  fromPackage.OnHelpDocument();
  ASSERT_EQ(desktop.documents.size(), 1u);
  EXPECT_EQ(desktop.documents[0], std::string("/usr/share/doc/tesmar") + cfg::kPathSeparator + "help.pdf");
}

}  // namespace
