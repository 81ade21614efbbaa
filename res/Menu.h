#pragma once
// Menus as data. Texts are UTF-8; the letter after "&" is the item's keyboard mnemonic.
#include <vector>

namespace res {

struct MenuItemDef {
  const char* text;  // null for a separator
  int command;  // command number (res/Resource.h)
  // Its keyboard accelerator, "Ctrl+O" or "Ctrl+Shift+S" (the same in every language); none
  // when null.
  const char* shortcut = nullptr;
};

struct MenuDef {
  const char* text;
  std::vector<MenuItemDef> items;
};

// Menu resource 129: the main window's menu bar, menus from left to right.
const std::vector<MenuDef>& MainMenu();

// The item that the main window appends to its system menu, after a separator (string 101 and
// command 16): it opens the about box, as 帮助 > 关于... does.
const MenuItemDef& SystemMenuAbout();

}  // namespace res
