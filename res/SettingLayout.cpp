// Dialog template 130: the module type dialog.
#include "res/Layout.h"
#include "res/Resource.h"

namespace res {

const DialogDef& SettingDialog() {
  // Its label uses the plain -1 of a caption. With no enter groups, EnterButton returns the
  // focused id only for 确定 or 取消 and 0 on the type list.
  static const DialogDef def{
      IDD_SETTING,
      "模块类型",
      187,
      100,
      {
          {IDOK, Kind::DefaultButton, "确定", 29, 64, 50, 14, true},
          {IDCANCEL, Kind::Button, "取消", 107, 64, 50, 14, true},
          {-1, Kind::Label, "模块类型：", 29, 29, 41, 8, false},
          {IDC_TYPE_LIST, Kind::DropDown, "", 83, 27, 74, 66, true},
      },
      {IDOK, IDCANCEL, IDC_TYPE_LIST},
      {},
  };
  return def;
}

}  // namespace res
