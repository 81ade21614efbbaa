// Drives the production window of a running Tesmar.exe from outside, as an operator would: opens
// it from the main window's menu command, chooses COM7 and starts. Then, for each unit expected
// in the jig (a serial number and how its row ends), waits for COM7's row on the board to show
// that unit in that tone, and makes the file SWAP_DIR\swapN for the test to swap the unit; once
// the row shows the port waiting again (the jig is silent), it makes SWAP_DIR\gate, which lets
// the next unit in. At the end it reads the board's rows and the counts, keeps a screenshot of
// the window, stops the run and closes the production window and the main window.
//   production_driver SWAP_DIR SCREENSHOT.bmp SERIAL:TONE...
// TONE is pass, fail or problem. SERIAL "blank" stands for a unit whose serial number tells
// nothing: its row shows none of the other units' numbers. Prints one line a step; the exit status is 0 when every step
// did what it should.
#include "win32/Win32Api.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/UiOps.h"
#include "res/Resource.h"
#include "tests/win32/DriverSupport.h"
#include "win32/Texts.h"

namespace {

using namespace driver;

using win32::FromControl;
using win32::Text;
using Tone = UiOps::BoardRow::Tone;




// A list box's entry (LB_GETTEXT is carried across processes too).
std::string LineOf(HWND list, int index) {
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0 || length > 1000) return {};
  wchar_t buffer[1024] = L"";
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  return FromControl(buffer);
}

HWND main_ = nullptr;
HWND production_ = nullptr;

// The production window: a dialog owned by the main window that has a board.
BOOL CALLBACK FindProduction(HWND w, LPARAM) {
  if (GetWindow(w, GW_OWNER) == main_ && GetDlgItem(w, res::IDC_PROD_BOARD) && IsWindowVisible(w)) {
    production_ = w;
    return FALSE;
  }
  return TRUE;
}

HWND Item(int id) { return GetDlgItem(production_, id); }

// The text of a message box that stands over the production window, if one does.
std::string boxText_;
BOOL CALLBACK FindBox(HWND w, LPARAM) {
  if (GetWindow(w, GW_OWNER) != production_ || !IsWindowVisible(w)) return TRUE;
  boxText_ = TextOf(GetDlgItem(w, 0xFFFF));  // the box's message
  return FALSE;
}
std::string BoxText() {
  boxText_.clear();
  EnumWindows(FindBox, 0);
  return boxText_;
}

struct Row {
  std::string text;  // the cells, joined by tabs
  int tone;
};
std::vector<Row> Board() {
  std::vector<Row> rows;
  const HWND board = Item(res::IDC_PROD_BOARD);
  const LRESULT n = SendMessageW(board, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i)
    rows.push_back({LineOf(board, i), static_cast<int>(SendMessageW(board, LB_GETITEMDATA, i, 0))});
  return rows;
}
// COM7's row, or an empty one.
Row Com7() {
  for (const Row& r : Board())
    if (r.text.rfind("COM7", 0) == 0) return r;
  return {"", -1};
}
std::string Shown(const std::vector<Row>& rows) {
  std::string shown;
  for (const Row& r : rows) shown += "\n    [" + std::to_string(r.tone) + "] " + r.text;
  return shown;
}

// The user choosing an entry of a drop-down list or a choice list: the control changes, and
// its window hears of it as from the control.
void Notify(int id, int code) {
  PostMessageW(production_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id)));
}


int ToneOf(const std::string& name) {
  if (name == "pass") return static_cast<int>(Tone::Pass);
  if (name == "fail") return static_cast<int>(Tone::Fail);
  if (name == "problem") return static_cast<int>(Tone::Problem);
  return -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: production_driver SWAP_DIR SCREENSHOT.bmp SERIAL:TONE...\n");
    return 2;
  }
  const std::wstring swapDir = std::wstring(argv[1]) + L"\\";
  struct Unit {
    std::string serial;
    int tone;
  };
  std::vector<Unit> units;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = FromControl(argv[i]);
    const size_t colon = arg.rfind(':');
    units.push_back({arg.substr(0, colon), ToneOf(arg.substr(colon + 1))});
  }

  WaitFor([] { return (main_ = FindWindowW(L"#32770", L"ORV-Tesmar")) && IsWindowVisible(main_); }, 60);
  Report(main_ != nullptr, "the main window shows");
  if (!main_) return 1;

  // 生产 > 生产工位..., as the menu sends it.
  PostMessageW(main_, WM_COMMAND, MAKEWPARAM(res::ID_PRODUCTION, 0), 0);
  const bool opened = WaitFor([] {
    EnumWindows(FindProduction, 0);
    return production_ != nullptr;
  }, 60);
  Report(opened, "the menu command opens the production window", opened ? TextOf(production_) : "");
  if (!opened) return 1;

  // COM7 chosen in the port list, and the run started.
  const HWND ports = Item(res::IDC_PROD_PORT_LIST);
  LRESULT com7 = LB_ERR;
  WaitFor([&] {
    com7 = SendMessageW(ports, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"COM7"));
    return com7 >= 0;
  }, 30);
  Report(com7 >= 0, "COM7 is in the port list");
  SendMessageW(ports, LB_SETSEL, TRUE, com7);
  Notify(res::IDC_PROD_PORT_LIST, LBN_SELCHANGE);
  const HWND start = Item(res::IDC_PROD_START);
  WaitFor([&] { return IsWindowEnabled(start) != FALSE; }, 30);
  Click(start);
  const bool running = WaitFor([&] { return !IsWindowEnabled(start) && IsWindowEnabled(Item(res::IDC_PROD_STOP)); }, 60);
  Report(running, "开始 starts the run: 开始 is disabled, 停止 enabled",
         running ? std::string() : "a box says: " + BoxText());
  Report(!IsWindowEnabled(GetDlgItem(main_, res::IDC_OPEN)) &&
             !IsWindowEnabled(GetDlgItem(main_, res::IDC_WRITE)),
         "the main window's own open and write are disabled while the run owns the ports");

  // Each unit: its row shows its serial number in its tone; then the test swaps it.
  for (size_t i = 0; i < units.size(); ++i) {
    const Unit& u = units[i];
    const auto shows = [&units](const std::string& text, const std::string& serial) {
      if (serial != "blank") return text.find(serial) != std::string::npos;
      for (const Unit& other : units)
        if (other.serial != "blank" && text.find(other.serial) != std::string::npos) return false;
      return true;
    };
    const bool seen = WaitFor([&] {
      const Row r = Com7();
      return r.tone == u.tone && shows(r.text, u.serial);
    }, 90);
    Report(seen, "COM7's row shows " + u.serial + " in tone " + std::to_string(u.tone),
           seen ? Com7().text : Shown(Board()));
    if (i + 1 == units.size()) break;
    std::ofstream((swapDir + L"swap" + std::to_wstring(i + 1)).c_str()) << "swap\n";
    const bool gone = WaitFor([] { return Com7().tone == static_cast<int>(Tone::Idle); }, 90);
    Report(gone, "COM7's row shows the port waiting once the unit is out", Com7().text);
    std::ofstream((swapDir + L"gate").c_str()) << "in\n";
  }

  const std::vector<Row> rows = Board();
  std::printf("board:%s\ntotals: %s\njournal: %s\nrecords:\n%s\n", Shown(rows).c_str(),
              TextOf(Item(res::IDC_PROD_TOTALS)).c_str(), TextOf(Item(res::IDC_PROD_JOURNAL)).c_str(),
              TextOf(Item(res::IDC_PROD_RECORDS)).c_str());
  Report(Screenshot(production_, argv[2]), "the screenshot is kept");

  // Stop: the run ends, 开始 comes back, and so do the main window's buttons.
  Click(Item(res::IDC_PROD_STOP));
  const bool stopped = WaitFor([&] { return IsWindowEnabled(start) != FALSE; }, 60);
  Report(stopped, "停止 ends the run");
  Report(WaitFor([] { return IsWindowEnabled(GetDlgItem(main_, res::IDC_OPEN)) != FALSE; }, 30),
         "the main window's open button is enabled again");

  PostMessageW(production_, WM_CLOSE, 0, 0);
  Report(WaitFor([] { return !IsWindow(production_); }, 60), "the production window closes");
  PostMessageW(main_, WM_CLOSE, 0, 0);
  Report(WaitFor([] { return !IsWindow(main_); }, 60), "the main window closes");
  return failures == 0 ? 0 : 1;
}
