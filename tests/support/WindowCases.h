#pragma once
// Tables of cases about the main window that both faces' tests check: the layout as designed,
// control by control, the tab order, and the menu bar.
#include <vector>

#include "res/Layout.h"
#include "res/Resource.h"

namespace windowcases {

using res::Kind;

struct Row {
  int id;
  Kind kind;
  const char* text;
  int x, y, width, height;
  bool tabStop;
};

// The layout of the main window, control by control, as designed.
inline const Row kLayout[] = {
    {-1, Kind::GroupBox, "串口设置", 7, 7, 216, 98, false},
    {-1, Kind::Label, "串口号：", 23, 21, 33, 8, false},
    {1000, Kind::DropDown, "", 57, 19, 48, 82, true},
    {-1, Kind::Label, "波特率：", 127, 21, 33, 8, false},
    {1009, Kind::DropDown, "", 161, 19, 48, 84, true},
    {-1, Kind::Label, "数据位：", 23, 43, 33, 8, false},
    {1023, Kind::SortedDropDown, "", 57, 41, 48, 62, true},
    {-1, Kind::Label, "校验位：", 127, 43, 33, 8, false},
    {1010, Kind::DropDown, "", 161, 41, 48, 62, true},
    {-1, Kind::Label, "停止位：", 23, 65, 33, 8, false},
    {1011, Kind::DropDown, "", 57, 63, 48, 53, true},
    {1029, Kind::Button, "刷新 (&R)", 47, 85, 50, 14, true},
    {1001, Kind::DefaultButton, "打开 (&O)", 127, 85, 50, 14, true},
    {-1, Kind::GroupBox, "模块信息", 230, 7, 113, 98, false},
    {-1, Kind::Label, "模块型号：", 237, 21, 41, 8, false},
    {1012, Kind::ReadOnlyEdit, "", 279, 18, 55, 14, true},
    {-1, Kind::Label, "版本号：", 237, 43, 33, 8, false},
    {1013, Kind::ReadOnlyEdit, "", 279, 40, 55, 14, true},
    {-1, Kind::Label, "序列号：", 237, 65, 33, 8, false},
    {1014, Kind::ReadOnlyEdit, "", 279, 62, 55, 14, true},
    {1002, Kind::Button, "读取 (&I)", 268, 85, 50, 14, true},
    {-1, Kind::GroupBox, "模块设置", 7, 116, 336, 85, false},
    {-1, Kind::Label, "串口速率：", 15, 133, 41, 8, false},
    {1015, Kind::DropDown, "", 57, 131, 48, 85, true},
    {-1, Kind::Label, "奇偶校验：", 119, 133, 41, 8, false},
    {1016, Kind::DropDown, "", 161, 131, 48, 81, true},
    {-1, Kind::Label, "射频速率：", 242, 133, 41, 8, false},
    {1018, Kind::DropDown, "", 284, 131, 48, 84, true},
    {-1, Kind::Label, "频道号：", 23, 156, 33, 8, false},
    {1020, Kind::Edit, "", 57, 153, 48, 14, true},
    {-1, Kind::Label, "载波频率：", 119, 156, 41, 8, false},
    {1019, Kind::Edit, "", 161, 153, 48, 14, true},
    {-1, Kind::Label, "MHz", 213, 157, 13, 8, false},
    {-1, Kind::Label, "模块地址：", 15, 179, 41, 8, false},
    {1017, Kind::Edit, "", 57, 176, 48, 14, true},
    {-1, Kind::Label, "发射功率：", 119, 179, 41, 8, false},
    {1022, Kind::DropDown, "", 161, 177, 48, 88, true},
    {-1, Kind::Label, "dbm", 213, 179, 13, 8, false},
    {1003, Kind::Button, "读取 (&D)", 268, 153, 50, 14, true},
    {1004, Kind::Button, "写入 (&W)", 268, 177, 50, 14, true},
    {-1, Kind::GroupBox, "串口状态", 351, 7, 67, 41, false},
    {1005, Kind::Label, "未打开", 356, 26, 58, 8, false},
    {-1, Kind::GroupBox, "模块状态", 351, 58, 67, 41, false},
    {1006, Kind::Label, "未插入模块", 356, 78, 58, 8, false},
    {1031, Kind::ProgressBar, "", 356, 89, 58, 4, false},
    {-1, Kind::GroupBox, "日期", 351, 108, 67, 41, false},
    {1007, Kind::Label, "xxxx年xx月xx日", 356, 128, 58, 8, false},
    {-1, Kind::GroupBox, "时间", 351, 159, 67, 41, false},
    {1025, Kind::Label, "xx小时xx分", 356, 179, 58, 8, false},
    {-1, Kind::GroupBox, "支持信息", 7, 211, 411, 29, false},
    {-1, Kind::Label, "公司名称：", 11, 225, 41, 8, false},
    {1026, Kind::Label, "公司", 53, 225, 120, 8, false},
    {-1, Kind::Label, "电话：", 178, 225, 25, 8, false},
    {1027, Kind::Label, "+86", 205, 225, 85, 8, false},
    {-1, Kind::Label, "网址：", 293, 225, 25, 8, false},
    {1028, Kind::HyperLink, "url", 320, 225, 92, 8, false},
};

// Group by group, each in reading order, its buttons last: the serial port (port, baud, data,
// parity, stop, 刷新, 打开), the module's information (model, version, serial, 读取), the module's
// settings (UART, parity, air rate, channel, frequency, address, power, 读取, 写入).
inline const std::vector<int> kTabOrder = {1000, 1009, 1023, 1010, 1011, 1029, 1001,
                                           1012, 1013, 1014, 1002,
                                           1015, 1016, 1018, 1020, 1019, 1017, 1022, 1003, 1004};

// The button that Enter presses with the focus on each tab stop: the focused button itself, else
// its group's (打开, 读取 of the information, 写入).
struct EnterCase {
  int focused;
  int pressed;
};
inline const EnterCase kEnter[] = {
    {1000, 1001}, {1023, 1001}, {1011, 1001}, {1029, 1029}, {1001, 1001},
    {1012, 1002}, {1014, 1002}, {1002, 1002},
    {1015, 1004}, {1019, 1004}, {1017, 1004}, {1022, 1004}, {1003, 1003}, {1004, 1004},
};

// The menu bar: the menus' texts, then each item's text and command, in order (separators left
// out).
inline const char* const kMenus[] = {"文件 (&F)", "生产 (&P)", "帮助 (&H)"};
struct MenuItemCase {
  const char* text;
  int command;
  const char* shortcut = nullptr;
};
inline const MenuItemCase kMenuItems[] = {{"模块类型... (&T)", res::ID_MODULE_TYPE},
                                          {"保存 (&S)", res::ID_SAVE},
                                          {"打开设置文件... (&O)", res::ID_OPEN_SETTINGS_FILE, "Ctrl+O"},
                                          {"设置文件另存为... (&A)", res::ID_SAVE_SETTINGS_FILE,
                                           "Ctrl+Shift+S"},
                                          {"退出 (&Q)", res::ID_QUIT, "Ctrl+Q"},
                                          {"生产工位... (&S)", res::ID_PRODUCTION, "Ctrl+P"},
                                          {"帮助文档 (&D)", res::ID_HELP_DOCUMENT},
                                          {"关于... (&A)", res::ID_ABOUT}};

}  // namespace windowcases
