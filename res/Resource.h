// Numbers of the program's windows, controls, commands and strings. Every other file names a
// control through these constants, never through a bare number.
#pragma once

namespace res {

// Dialog templates.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_TESMAR_DIALOG = 102;
constexpr int IDD_SETTING = 130;
constexpr int IDD_PRODUCTION = 140;

// Icon, menu and string resources.
constexpr int IDR_MAINFRAME = 128;   // application icon
constexpr int IDR_MENU = 129;
constexpr int IDS_ABOUTBOX = 101;    // "关于 Tesmar(&A)..."

// Standard dialog buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Controls of the main window.
constexpr int IDC_PORT = 1000;          // drop-down 串口号
constexpr int IDC_OPEN = 1001;          // button 打开 / 关闭
constexpr int IDC_READ_INFO = 1002;     // button 读取 (module information)
constexpr int IDC_READ_SETTINGS = 1003; // button 读取 (module settings)
constexpr int IDC_WRITE = 1004;         // button 写入
constexpr int IDC_PORT_STATUS = 1005;   // label, port state
constexpr int IDC_MODULE_STATUS = 1006; // label, module state
constexpr int IDC_DATE = 1007;          // label, date
constexpr int IDC_BAUD = 1009;          // drop-down 波特率
constexpr int IDC_PARITY = 1010;        // drop-down 校验位
constexpr int IDC_STOPBITS = 1011;      // drop-down 停止位
constexpr int IDC_MODEL = 1012;         // read-only edit 模块型号
constexpr int IDC_VERSION = 1013;       // read-only edit 版本号
constexpr int IDC_SERIALNO = 1014;      // read-only edit 序列号
constexpr int IDC_MODULE_BAUD = 1015;   // drop-down 串口速率
constexpr int IDC_MODULE_PARITY = 1016; // drop-down 奇偶校验
constexpr int IDC_ADDRESS = 1017;       // edit 模块地址
constexpr int IDC_AIR_RATE = 1018;      // drop-down 射频速率
constexpr int IDC_FREQ = 1019;          // edit 载波频率
constexpr int IDC_CHANNEL = 1020;       // edit 频道号
constexpr int IDC_POWER = 1022;         // drop-down 发射功率
constexpr int IDC_DATABITS = 1023;      // drop-down 数据位 (sorted)
constexpr int IDC_TIME = 1025;          // label, time of day
constexpr int IDC_COMPANY = 1026;       // label, company name
constexpr int IDC_TELEPHONE = 1027;     // label, telephone
constexpr int IDC_WEBSITE = 1028;       // hyperlink label, web site
constexpr int IDC_REFRESH = 1029;       // button 刷新
constexpr int IDC_SEARCH_PROGRESS = 1031; // progress bar under 1006, shown while searching

// Control of the module type dialog.
constexpr int IDC_TYPE_LIST = 1008;
// Controls of the about box.
constexpr int IDC_COPYRIGHT = 1030;
constexpr int IDC_ABOUT_VERSION = 1032;  // label: the program's name and version

// Controls of the production window.
constexpr int IDC_PROD_SOURCE = 1040;      // drop-down: what to program (the main window's fields, a settings file)
constexpr int IDC_PROD_FILE = 1041;        // read-only edit: the settings file chosen
constexpr int IDC_PROD_BROWSE = 1042;      // button: choose the settings file
constexpr int IDC_PROD_WHAT = 1043;        // label: the settings that each module gets
constexpr int IDC_PROD_PORTS_MODE = 1044;  // drop-down: the ports chosen, or every port
constexpr int IDC_PROD_PORT_LIST = 1045;   // choice list: the ports to work on
constexpr int IDC_PROD_REFUSE = 1046;      // check box: refuse serial numbers seen before
constexpr int IDC_PROD_START = 1047;       // button 开始
constexpr int IDC_PROD_STOP = 1048;        // button 停止
constexpr int IDC_PROD_BOARD = 1049;       // board: one row a port
constexpr int IDC_PROD_TOTALS = 1050;      // label: the run's counts and units an hour
constexpr int IDC_PROD_RECORDS = 1051;     // read-only multi-line edit: the last records
constexpr int IDC_PROD_JOURNAL = 1052;     // label: the journal and its totals

// Menu and system menu commands.
constexpr int ID_MODULE_TYPE = 32771;   // 文件 > 模块类型... (&T)
constexpr int ID_ABOUT = 32772;         // 帮助 > 关于... (&A)
constexpr int ID_SAVE = 32773;          // 文件 > 保存 (&S)
constexpr int ID_HELP_DOCUMENT = 32774; // 帮助 > 帮助文档 (&D)
constexpr int ID_OPEN_SETTINGS_FILE = 32775;  // 文件 > 打开设置文件... (&O), Ctrl+O
constexpr int ID_SAVE_SETTINGS_FILE = 32776;  // 文件 > 设置文件另存为... (&A), Ctrl+Shift+S
constexpr int ID_QUIT = 32777;          // 文件 > 退出 (&Q), Ctrl+Q
constexpr int ID_PRODUCTION = 32778;    // 生产 > 生产工位... (&S), Ctrl+P
constexpr int IDM_ABOUTBOX = 16;        // system menu: about

// The clock timer.
constexpr int kClockTimerId = 1;
constexpr int kClockPeriodMs = 1000;

}  // namespace res
