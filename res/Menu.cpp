// Menu resource 129: the main window's menu bar. Every item is always enabled.
#include "res/Menu.h"

#include "res/Resource.h"

namespace res {

// Three menus, left to right; the {nullptr, 0} item is a separator before 退出, and items without a
// third field take no accelerator.
const std::vector<MenuDef>& MainMenu() {
  static const std::vector<MenuDef> menu{
      {"文件 (&F)",
       {{"模块类型... (&T)", ID_MODULE_TYPE},
        {"保存 (&S)", ID_SAVE},
        {"打开设置文件... (&O)", ID_OPEN_SETTINGS_FILE, "Ctrl+O"},
        {"设置文件另存为... (&A)", ID_SAVE_SETTINGS_FILE, "Ctrl+Shift+S"},
        {nullptr, 0},
        {"退出 (&Q)", ID_QUIT, "Ctrl+Q"}}},
      {"生产 (&P)", {{"生产工位... (&S)", ID_PRODUCTION, "Ctrl+P"}}},
      {"帮助 (&H)", {{"帮助文档 (&D)", ID_HELP_DOCUMENT}, {"关于... (&A)", ID_ABOUT}}},
  };
  return menu;
}

const MenuItemDef& SystemMenuAbout() {
  // Built once like the menu bar; its text matches string 101 and it carries no shortcut.
  static const MenuItemDef item{"关于 Tesmar(&A)...", IDM_ABOUTBOX};
  return item;
}

}  // namespace res
