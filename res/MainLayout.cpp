// Dialog resource 102: the main window.
#include "res/Layout.h"
#include "res/Resource.h"

namespace res {

// Picks the button that Enter presses: the focused control itself when def lists it as a Button or
// DefaultButton, else the button of the first enter group that lists it, else 0. In the main
// window, focus on IDC_FREQ finds no button, then the IDC_WRITE group, so 1004; focus on
// IDC_READ_SETTINGS returns 1003 though that group also lists it; focus on IDC_DATE is in no group
// and gives 0.
int EnterButton(const DialogDef& def, int focused) {
  // Buttons are checked before the groups, so a button that a group also lists presses itself
  // rather than the group's button.
  for (const ControlDef& c : def.controls)
    if (c.id == focused && (c.kind == Kind::Button || c.kind == Kind::DefaultButton)) return focused;
  // Groups are searched in order; if an id sat in two groups, the earlier one would win.
  for (const EnterGroup& group : def.enterGroups)
    for (int id : group.members)
      if (id == focused) return group.button;
  // 0 means that no button takes Enter for this control.
  return 0;
}

namespace {
// Every caption shares this value, so only numbered controls can be told apart by id; EnterButton
// never matches it in the shown layouts, since no button carries it.
constexpr int kCaption = -1;  // fixed captions and frames have no number
}

// The main window's layout in order: template number, title, width, height, the controls, the tab
// order, then the enter groups; each control gives its id, kind, text, x, y, width, height and a
// flag that is true for exactly the controls in the tab order.
const DialogDef& MainDialog() {
  // Built once on first call and kept for the program's life, so the returned reference stays
  // valid. Each of the 20 tab-order controls sits in exactly one enter group (7, 4 and 9), so
  // EnterButton finds a button for every one of them; the tab order follows the controls' own
  // order with captions, status labels, the progress bar and the support labels left out.
  static const DialogDef def{
      IDD_TESMAR_DIALOG,
      "ORV-Tesmar",
      425,
      247,
      {
          // Serial port settings.
          {kCaption, Kind::GroupBox, "串口设置", 7, 7, 216, 98, false},
          {kCaption, Kind::Label, "串口号：", 23, 21, 33, 8, false},
          {IDC_PORT, Kind::DropDown, "", 57, 19, 48, 82, true},
          {kCaption, Kind::Label, "波特率：", 127, 21, 33, 8, false},
          {IDC_BAUD, Kind::DropDown, "", 161, 19, 48, 84, true},
          {kCaption, Kind::Label, "数据位：", 23, 43, 33, 8, false},
          {IDC_DATABITS, Kind::SortedDropDown, "", 57, 41, 48, 62, true},
          {kCaption, Kind::Label, "校验位：", 127, 43, 33, 8, false},
          {IDC_PARITY, Kind::DropDown, "", 161, 41, 48, 62, true},
          {kCaption, Kind::Label, "停止位：", 23, 65, 33, 8, false},
          {IDC_STOPBITS, Kind::DropDown, "", 57, 63, 48, 53, true},
          {IDC_REFRESH, Kind::Button, "刷新 (&R)", 47, 85, 50, 14, true},
          {IDC_OPEN, Kind::DefaultButton, "打开 (&O)", 127, 85, 50, 14, true},

          // Module information.
          {kCaption, Kind::GroupBox, "模块信息", 230, 7, 113, 98, false},
          {kCaption, Kind::Label, "模块型号：", 237, 21, 41, 8, false},
          {IDC_MODEL, Kind::ReadOnlyEdit, "", 279, 18, 55, 14, true},
          {kCaption, Kind::Label, "版本号：", 237, 43, 33, 8, false},
          {IDC_VERSION, Kind::ReadOnlyEdit, "", 279, 40, 55, 14, true},
          {kCaption, Kind::Label, "序列号：", 237, 65, 33, 8, false},
          {IDC_SERIALNO, Kind::ReadOnlyEdit, "", 279, 62, 55, 14, true},
          {IDC_READ_INFO, Kind::Button, "读取 (&I)", 268, 85, 50, 14, true},

          // Module settings.
          {kCaption, Kind::GroupBox, "模块设置", 7, 116, 336, 85, false},
          {kCaption, Kind::Label, "串口速率：", 15, 133, 41, 8, false},
          {IDC_MODULE_BAUD, Kind::DropDown, "", 57, 131, 48, 85, true},
          {kCaption, Kind::Label, "奇偶校验：", 119, 133, 41, 8, false},
          {IDC_MODULE_PARITY, Kind::DropDown, "", 161, 131, 48, 81, true},
          {kCaption, Kind::Label, "射频速率：", 242, 133, 41, 8, false},
          {IDC_AIR_RATE, Kind::DropDown, "", 284, 131, 48, 84, true},
          {kCaption, Kind::Label, "频道号：", 23, 156, 33, 8, false},
          {IDC_CHANNEL, Kind::Edit, "", 57, 153, 48, 14, true},
          {kCaption, Kind::Label, "载波频率：", 119, 156, 41, 8, false},
          {IDC_FREQ, Kind::Edit, "", 161, 153, 48, 14, true},
          {kCaption, Kind::Label, "MHz", 213, 157, 13, 8, false},
          {kCaption, Kind::Label, "模块地址：", 15, 179, 41, 8, false},
          {IDC_ADDRESS, Kind::Edit, "", 57, 176, 48, 14, true},
          {kCaption, Kind::Label, "发射功率：", 119, 179, 41, 8, false},
          {IDC_POWER, Kind::DropDown, "", 161, 177, 48, 88, true},
          {kCaption, Kind::Label, "dbm", 213, 179, 13, 8, false},
          {IDC_READ_SETTINGS, Kind::Button, "读取 (&D)", 268, 153, 50, 14, true},
          {IDC_WRITE, Kind::Button, "写入 (&W)", 268, 177, 50, 14, true},

          // Status boxes, each with its label.
          {kCaption, Kind::GroupBox, "串口状态", 351, 7, 67, 41, false},
          {IDC_PORT_STATUS, Kind::Label, "未打开", 356, 26, 58, 8, false},
          {kCaption, Kind::GroupBox, "模块状态", 351, 58, 67, 41, false},
          {IDC_MODULE_STATUS, Kind::Label, "未插入模块", 356, 78, 58, 8, false},
          {IDC_SEARCH_PROGRESS, Kind::ProgressBar, "", 356, 89, 58, 4, false},
          {kCaption, Kind::GroupBox, "日期", 351, 108, 67, 41, false},
          {IDC_DATE, Kind::Label, "xxxx年xx月xx日", 356, 128, 58, 8, false},
          {kCaption, Kind::GroupBox, "时间", 351, 159, 67, 41, false},
          {IDC_TIME, Kind::Label, "xx小时xx分", 356, 179, 58, 8, false},

          // Support information.
          {kCaption, Kind::GroupBox, "支持信息", 7, 211, 411, 29, false},
          {kCaption, Kind::Label, "公司名称：", 11, 225, 41, 8, false},
          {IDC_COMPANY, Kind::Label, "公司", 53, 225, 120, 8, false},
          {kCaption, Kind::Label, "电话：", 178, 225, 25, 8, false},
          {IDC_TELEPHONE, Kind::Label, "+86", 205, 225, 85, 8, false},
          {kCaption, Kind::Label, "网址：", 293, 225, 25, 8, false},
          {IDC_WEBSITE, Kind::HyperLink, "url", 320, 225, 92, 8, false},
      },
      // Group by group, each in reading order: its fields, then its buttons.
      {IDC_PORT, IDC_BAUD, IDC_DATABITS, IDC_PARITY, IDC_STOPBITS, IDC_REFRESH, IDC_OPEN,
       IDC_MODEL, IDC_VERSION, IDC_SERIALNO, IDC_READ_INFO,
       IDC_MODULE_BAUD, IDC_MODULE_PARITY, IDC_AIR_RATE, IDC_CHANNEL, IDC_FREQ, IDC_ADDRESS,
       IDC_POWER, IDC_READ_SETTINGS, IDC_WRITE},
      // Enter opens or closes the port from the line's group, reads the module's information from
      // its group and writes the module's settings from theirs.
      {
          {IDC_OPEN,
           {IDC_PORT, IDC_BAUD, IDC_DATABITS, IDC_PARITY, IDC_STOPBITS, IDC_REFRESH, IDC_OPEN}},
          {IDC_READ_INFO, {IDC_MODEL, IDC_VERSION, IDC_SERIALNO, IDC_READ_INFO}},
          {IDC_WRITE,
           {IDC_MODULE_BAUD, IDC_MODULE_PARITY, IDC_AIR_RATE, IDC_CHANNEL, IDC_FREQ, IDC_ADDRESS,
            IDC_POWER, IDC_READ_SETTINGS, IDC_WRITE}},
      },
  };
  return def;
}

}  // namespace res
