// The main window's keyboard as its tables give it: a letter of its own on every button and in
// every menu, in both languages; the tab order group by group; the button that Enter presses.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "res/Layout.h"
#include "res/Menu.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "tests/support/WindowCases.h"

namespace {

// The letter after a text's "&" in capitals; 0 for none.
char Mnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

TEST(Keyboard, EveryButtonAndMenuItemHasALetterOfItsOwnInBothLanguages) {
  for (text::Lang lang : {text::Lang::Zh, text::Lang::En}) {
    SCOPED_TRACE(lang == text::Lang::Zh ? "Chinese" : "English");
    // The window's letters: the menu bar's and the buttons' (打开 and 关闭 share a button).
    std::set<char> window;
    std::vector<std::string> texts;
    for (const res::MenuDef& m : res::MainMenu()) {
      texts.push_back(text::Translate(m.text, lang));
      std::set<char> items;
      for (const res::MenuItemDef& item : m.items) {
        if (item.text == nullptr) continue;
        const std::string shown = text::Translate(item.text, lang);
        EXPECT_TRUE(text::InCatalog(item.text)) << item.text;
        const char letter = Mnemonic(shown);
        EXPECT_NE(letter, 0) << shown;
        EXPECT_TRUE(items.insert(letter).second) << shown << " shares its letter in its menu";
      }
    }
    for (const res::ControlDef& c : res::MainDialog().controls) {
      if (c.kind != res::Kind::Button && c.kind != res::Kind::DefaultButton) continue;
      EXPECT_TRUE(text::InCatalog(c.text)) << c.text;
      texts.push_back(text::Translate(c.text, lang));
    }
    texts.push_back(text::Get(text::Id::ButtonClose, lang));
    for (const std::string& shown : texts) {
      const char letter = Mnemonic(shown);
      EXPECT_NE(letter, 0) << shown;
      EXPECT_TRUE(window.insert(letter).second) << shown << " shares its letter in the window";
    }
  }
}

TEST(Keyboard, TabOrderRunsGroupByGroupOverEveryTabStop) {
  const res::DialogDef& def = res::MainDialog();
  EXPECT_EQ(def.tabOrder, windowcases::kTabOrder);
  std::set<int> stops;
  for (const res::ControlDef& c : def.controls)
    if (c.tabStop) stops.insert(c.id);
  EXPECT_EQ(std::set<int>(def.tabOrder.begin(), def.tabOrder.end()), stops);
  EXPECT_EQ(stops.size(), def.tabOrder.size());
  // The groups, one after the other, are the tab order: no group is left and entered again.
  std::vector<int> grouped;
  for (const res::EnterGroup& g : def.enterGroups)
    grouped.insert(grouped.end(), g.members.begin(), g.members.end());
  EXPECT_EQ(grouped, def.tabOrder);
}

TEST(Keyboard, EnterPressesTheFocusedButtonElseItsGroupsButton) {
  for (const windowcases::EnterCase& c : windowcases::kEnter)
    EXPECT_EQ(res::EnterButton(res::MainDialog(), c.focused), c.pressed) << c.focused;
  EXPECT_EQ(res::EnterButton(res::MainDialog(), res::IDC_PORT_STATUS), 0);
  EXPECT_EQ(res::EnterButton(res::MainDialog(), 0), 0);
  EXPECT_EQ(res::EnterButton(res::SettingDialog(), res::IDC_TYPE_LIST), 0);
}

}  // namespace

namespace {

// The production window: a letter of its own on every button and the check box, in both
// languages; every tab stop in the tab order once; Enter starts the run from its settings and
// ports.
TEST(Keyboard, ProductionWindowHasLettersOfItsOwnTabStopsAndEnterStarts) {
  const res::DialogDef& def = res::ProductionDialog();
  for (text::Lang lang : {text::Lang::Zh, text::Lang::En}) {
    SCOPED_TRACE(lang == text::Lang::Zh ? "Chinese" : "English");
    std::set<char> letters;
    for (const res::ControlDef& c : def.controls) {
      if (c.kind != res::Kind::Button && c.kind != res::Kind::DefaultButton &&
          c.kind != res::Kind::CheckBox)
        continue;
      EXPECT_TRUE(text::InCatalog(c.text)) << c.text;
      const std::string shown = text::Translate(c.text, lang);
      const char letter = Mnemonic(shown);
      EXPECT_NE(letter, 0) << shown;
      EXPECT_TRUE(letters.insert(letter).second) << shown << " shares its letter in the window";
    }
  }
  std::set<int> stops;
  for (const res::ControlDef& c : def.controls)
    if (c.tabStop) stops.insert(c.id);
  EXPECT_EQ(std::set<int>(def.tabOrder.begin(), def.tabOrder.end()), stops);
  EXPECT_EQ(stops.size(), def.tabOrder.size());

  const struct {
    int focused, pressed;
  } enter[] = {
      {res::IDC_PROD_SOURCE, res::IDC_PROD_START},    {res::IDC_PROD_PORT_LIST, res::IDC_PROD_START},
      {res::IDC_PROD_REFUSE, res::IDC_PROD_START},    {res::IDC_PROD_BROWSE, res::IDC_PROD_BROWSE},
      {res::IDC_PROD_STOP, res::IDC_PROD_STOP},       {res::IDCANCEL, res::IDCANCEL},
      {res::IDC_PROD_RECORDS, 0},
  };
  for (const auto& c : enter) EXPECT_EQ(res::EnterButton(def, c.focused), c.pressed) << c.focused;
}

}  // namespace
