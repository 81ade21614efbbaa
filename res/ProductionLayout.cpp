// Dialog template 140: the production window. What to program and on which ports at the top, the
// buttons under them, then the board of the ports (most of the window), the counts, the journal
// and the last records.
#include "res/Layout.h"
#include "res/Resource.h"

namespace res {

namespace {
constexpr int kCaption = -1;  // fixed captions and frames have no number
}

const DialogDef& ProductionDialog() {
  static const DialogDef def{
      IDD_PRODUCTION,
      "生产工位",
      460,
      318,
      {
          // What each module gets.
          {kCaption, Kind::GroupBox, "要写入的设置", 7, 7, 246, 70, false},
          {kCaption, Kind::Label, "来自：", 15, 22, 25, 8, false},
          {IDC_PROD_SOURCE, Kind::DropDown, "", 45, 20, 120, 50, true},
          {kCaption, Kind::Label, "文件：", 15, 44, 25, 8, false},
          {IDC_PROD_FILE, Kind::ReadOnlyEdit, "", 45, 41, 146, 14, true},
          {IDC_PROD_BROWSE, Kind::Button, "浏览... (&B)", 196, 41, 50, 14, true},

          // Which ports.
          {kCaption, Kind::GroupBox, "要用的串口", 260, 7, 193, 70, false},
          {IDC_PROD_PORTS_MODE, Kind::DropDown, "", 267, 20, 179, 50, true},
          {IDC_PROD_PORT_LIST, Kind::ChoiceList, "", 267, 37, 179, 36, true},

          // The settings that each module gets, one line.
          {IDC_PROD_WHAT, Kind::Label, "", 7, 83, 446, 8, false},

          // The run.
          {IDC_PROD_START, Kind::DefaultButton, "开始 (&S)", 7, 96, 50, 14, true},
          {IDC_PROD_STOP, Kind::Button, "停止 (&T)", 63, 96, 50, 14, true},
          {IDC_PROD_REFUSE, Kind::CheckBox, "拒绝出现过的序列号 (&R)", 124, 98, 170, 10, true},
          {IDCANCEL, Kind::Button, "关闭 (&C)", 403, 96, 50, 14, true},

          // What the run does: a row a port, the counts, the journal and the last records.
          {IDC_PROD_BOARD, Kind::Board, "", 7, 116, 446, 120, false},
          {IDC_PROD_TOTALS, Kind::Label, "", 7, 241, 446, 8, false},
          {IDC_PROD_JOURNAL, Kind::Label, "", 7, 253, 446, 8, false},
          {IDC_PROD_RECORDS, Kind::ReadOnlyMultiEdit, "", 7, 265, 446, 46, true},
      },
      // What to program, which ports, the run's buttons, then the records.
      {IDC_PROD_SOURCE, IDC_PROD_FILE, IDC_PROD_BROWSE, IDC_PROD_PORTS_MODE, IDC_PROD_PORT_LIST,
       IDC_PROD_START, IDC_PROD_STOP, IDC_PROD_REFUSE, IDCANCEL, IDC_PROD_RECORDS},
      // Enter starts the run from the settings, the ports and the run's own controls.
      {
          {IDC_PROD_START,
           {IDC_PROD_SOURCE, IDC_PROD_FILE, IDC_PROD_PORTS_MODE, IDC_PROD_PORT_LIST,
            IDC_PROD_REFUSE}},
      },
  };
  return def;
}

}  // namespace res
