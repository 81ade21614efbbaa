// Dialog resource 100: the about box.
#include "res/Layout.h"
#include "res/Resource.h"

namespace res {

const DialogDef& AboutDialog() {
  // Built once on the first call, and later calls return the same object; the OK button sits about
  // mid-width, since 92 + 50/2 = 117 of 235 units.
  static const DialogDef def{
      IDD_ABOUTBOX,
      "关于 Tesmar",
      235,
      131,
      {
          {-1, Kind::Icon, "", 11, 17, 20, 20, false},
          {IDOK, Kind::DefaultButton, "确定", 92, 103, 50, 14, true},
          {IDC_ABOUT_VERSION, Kind::Label, "", 46, 7, 182, 8, false},
          {IDC_COPYRIGHT, Kind::ReadOnlyMultiEdit, "", 46, 19, 182, 74, false},
      },
      {IDOK},
      {},
  };
  return def;
}

}  // namespace res
