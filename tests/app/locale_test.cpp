// Which language the programs speak: the locale's variables in their order, the C locale keeping
// each program's own language, --lang over all of them; and the catalog's texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/CommandLine.h"
#include "res/Texts.h"

namespace {

using text::Lang;

// Sets the three variables for the life of the object (nullptr: unset), and puts back what was.
class Locale {
 public:
  Locale(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* values[] = {lcAll, lcMessages, lang};
    for (int i = 0; i < 3; ++i) {
      const char* old = std::getenv(kNames[i]);
      saved_[i] = old ? old : "";
      had_[i] = old != nullptr;
      if (values[i]) {
        setenv(kNames[i], values[i], 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  ~Locale() {
    for (int i = 0; i < 3; ++i) {
      if (had_[i]) {
        setenv(kNames[i], saved_[i].c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string saved_[3];
  bool had_[3] = {};
};

TEST(Language, FollowsTheLocaleInItsOrder) {
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    Lang window, cli;  // the window's original language is Chinese, the tool's English
  } cases[] = {
      {nullptr, nullptr, nullptr, Lang::Zh, Lang::En},
      {nullptr, nullptr, "C", Lang::Zh, Lang::En},
      {nullptr, nullptr, "POSIX", Lang::Zh, Lang::En},
      {nullptr, nullptr, "C.UTF-8", Lang::Zh, Lang::En},
      {"", "", "", Lang::Zh, Lang::En},
      {nullptr, nullptr, "zh_CN.UTF-8", Lang::Zh, Lang::Zh},
      {nullptr, nullptr, "zh_TW", Lang::Zh, Lang::Zh},
      {nullptr, nullptr, "en_US.UTF-8", Lang::En, Lang::En},
      {nullptr, nullptr, "de_DE.UTF-8", Lang::En, Lang::En},
      {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", Lang::Zh, Lang::Zh},
      {"en_GB.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", Lang::En, Lang::En},
      {"C", "zh_CN.UTF-8", "zh_CN.UTF-8", Lang::Zh, Lang::En},  // LC_ALL decides, even as C
      {"", "en_US.UTF-8", "zh_CN.UTF-8", Lang::En, Lang::En},   // an empty one is passed over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") +
                 " " + (c.lang ? c.lang : "-"));
    Locale locale(c.lcAll, c.lcMessages, c.lang);
    EXPECT_EQ(text::UsersLanguage(Lang::Zh), c.window);
    EXPECT_EQ(text::UsersLanguage(Lang::En), c.cli);
  }
  // --lang names a language the same way.
  EXPECT_EQ(text::FromLocaleName("zh_CN", Lang::En), Lang::Zh);
  EXPECT_EQ(text::FromLocaleName("en", Lang::Zh), Lang::En);
  EXPECT_EQ(ParseWindowCommandLine({"--lang", "en"}).language, "en");
  EXPECT_EQ(ParseWindowCommandLine({"--lang=zh_CN", "-style", "fusion"}).language, "zh_CN");
}

TEST(WindowCommandLine, TakesItsOptionsAndLeavesTheToolkitsAlone) {
  const WindowCommandLine c = ParseWindowCommandLine({"-platform", "offscreen", "--full-waits", "-h"});
  EXPECT_TRUE(c.fullWaits);
  EXPECT_TRUE(c.help);
  EXPECT_FALSE(c.version);
  EXPECT_TRUE(ParseWindowCommandLine({"--version"}).version);
  EXPECT_NE(WindowUsage("Tesmar").find("--full-waits"), std::string::npos);
}

// A terminal gets the options in a column, in lines that fit it; a message box (Windows, whose
// window program has no console) breaks lines itself in a proportional font, so it gets a
// paragraph for each option and no break or column of blanks inside a sentence.
TEST(WindowCommandLine, UsageLaidOutForATerminalAndForABox) {
  std::istringstream console(WindowUsage("Tesmar"));
  int optionLines = 0;
  for (std::string line; std::getline(console, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    if (line.rfind("  --", 0) == 0) ++optionLines;
  }
  EXPECT_EQ(optionLines, 4);
  EXPECT_NE(WindowUsage("Tesmar").find("\n  --help, -h     this text\n"), std::string::npos);

  const std::string box = WindowUsageForBox("Tesmar");
  EXPECT_EQ(box.rfind("usage: Tesmar [--full-waits] [--lang zh_CN|en]\n", 0), 0u) << box;
  EXPECT_NE(box.find("\n--full-waits: give every exchange with the module the protocol's whole "
                     "waits, for a module that needs them (by default an exchange ends as soon "
                     "as its reply is whole).\n"),
            std::string::npos) << box;
  EXPECT_EQ(box.find("  "), std::string::npos) << box;
  std::istringstream lines(box);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.rfind("usage:", 0) == 0) continue;
    EXPECT_EQ(line.back(), '.') << line;
  }
}

TEST(Texts, PlaceholdersAndResourcesInBothLanguages) {
  EXPECT_EQ(text::Format(text::Id::DeviceMissing, {"COM9"}, Lang::Zh), "设备不存在：COM9");
  EXPECT_EQ(text::Format(text::Id::DeviceMissing, {"COM9"}, Lang::En), "No such device: COM9");
  // A placeholder that comes twice takes its argument twice.
  EXPECT_EQ(text::Format(text::Id::TypeListTooLong, {"1000"}, Lang::En),
            "Type.ini lists more than 1000 module types; this window takes at most 1000. The file "
            "is left as it is: shorten its list, then open this window again.");
  EXPECT_EQ(text::Translate("串口设置", Lang::En), "Serial port");
  EXPECT_EQ(text::Translate("串口设置", Lang::Zh), "串口设置");
  // What is not the program's own text (a user's data) stands as it is.
  EXPECT_EQ(text::Translate("某公司", Lang::En), "某公司");
  EXPECT_FALSE(text::InCatalog("某公司"));
}

}  // namespace
