// Drives a running Tesmar.exe from outside, as a user would, with window messages to its main
// window: opens COM7, waits for the module to be found, writes a channel and reads it back,
// saves, opens the module type dialog, the about box (from the menu and from the system menu)
// and the help, keeps a screenshot of the window, closes the port and the window.
//   window_driver FOLDER SCREENSHOT.bmp
// FOLDER is the program's portable folder (its Tesmar.ini is checked after the save).
//   window_driver --box TITLE TEXT
// waits for a message box of that title and text (`Tesmar.exe --version`'s) and closes it.
// Prints one line a step; the exit status is 0 when every step did what it should.
#include "win32/Win32Api.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "res/Resource.h"
#include "tests/win32/DriverSupport.h"
#include "win32/Texts.h"

namespace {

using namespace driver;

using win32::FromControl;
using win32::Text;




HWND main_ = nullptr;
HWND Item(int id) { return GetDlgItem(main_, id); }
std::string ItemText(int id) { return TextOf(Item(id)); }

// A top-level dialog window of the given title, or nullptr.
HWND Dialog(const std::string& title) { return FindWindowW(L"#32770", Text(title).c_str()); }

// The text of a message box (its static text), or empty.
std::string BoxText(HWND box) { return TextOf(GetDlgItem(box, 0xFFFF)); }

// Waits for a label to read the text; reports the step.
void ExpectLabel(int id, const std::string& want, int seconds, const std::string& step) {
  const bool ok = WaitFor([&] { return ItemText(id) == want; }, seconds);
  Report(ok, step, ok ? want : "label " + std::to_string(id) + " reads " + ItemText(id));
}

void Command(int id) { PostMessageW(main_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}


// Opens a dialog, checks it and ends it; reports the step.
void InDialog(const std::string& title, const std::function<void()>& open,
              const std::function<std::string(HWND)>& check, int endWith, const std::string& step) {
  open();
  HWND d = nullptr;
  if (!WaitFor([&] { return (d = Dialog(title)) != nullptr && IsWindowVisible(d); }, 60)) {
    Report(false, step, "no window " + title);
    return;
  }
  const std::string problem = check(d);
  Click(GetDlgItem(d, endWith));
  const bool closed = WaitFor([&] { return Dialog(title) == nullptr; }, 60);
  Report(problem.empty() && closed, step, closed ? problem : "it stays open");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"--box") {
    const std::string title = FromControl(argv[2]), text = FromControl(argv[3]);
    InDialog(title, [] {},
             [&text](HWND d) { return BoxText(d) == text ? std::string() : "the box reads " + BoxText(d); },
             res::IDOK, "a box \"" + title + "\" says " + text);
    return failures == 0 ? 0 : 1;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_driver FOLDER SCREENSHOT.bmp\n");
    return 2;
  }
  const std::wstring folder = std::wstring(argv[1]) + L"\\";

  // The window comes up with no message box before it: every text file is there.
  WaitFor([] { return (main_ = Dialog("ORV-Tesmar")) != nullptr && IsWindowVisible(main_); }, 60);
  if (!main_) {
    HWND box = FindWindowW(L"#32770", nullptr);
    Report(false, "the main window shows", box ? "a box says " + BoxText(box) : "no window");
    return 1;
  }
  Report(true, "the main window shows");

  // Open COM7: the module is found, and its identity shown.
  HWND ports = Item(res::IDC_PORT);
  const LRESULT com7 =
      SendMessageW(ports, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"COM7"));
  Report(com7 >= 0, "COM7 is in the port list");
  SendMessageW(ports, CB_SETCURSEL, static_cast<WPARAM>(com7), 0);
  Click(Item(res::IDC_OPEN));
  ExpectLabel(res::IDC_PORT_STATUS, "串口已打开", 60, "the port opens");
  ExpectLabel(res::IDC_MODULE_STATUS, "找到模块", 60, "the module is found");
  Report(ItemText(res::IDC_MODEL) == "SIM-MODULE" && ItemText(res::IDC_SERIALNO) == "SN0000000001",
         "its identity is shown", ItemText(res::IDC_MODEL) + " " + ItemText(res::IDC_SERIALNO));
  Report(ItemText(res::IDC_OPEN) == "关闭 (&C)", "the open button reads 关闭");

  // Write channel 12, then read it back into a field that says otherwise.
  SendMessageW(Item(res::IDC_CHANNEL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"12"));
  Click(Item(res::IDC_WRITE));
  ExpectLabel(res::IDC_MODULE_STATUS, "写入成功", 60, "channel 12 is written");
  SendMessageW(Item(res::IDC_CHANNEL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0"));
  Click(Item(res::IDC_READ_SETTINGS));
  ExpectLabel(res::IDC_MODULE_STATUS, "读取成功", 60, "the settings are read");
  Report(ItemText(res::IDC_CHANNEL) == "12", "the channel reads back as 12", ItemText(res::IDC_CHANNEL));

  Report(Screenshot(main_, argv[2]), "the screenshot is kept");

  // Save: the window's settings land in the portable folder.
  Command(res::ID_SAVE);
  const bool saved = WaitFor([&] {
    const std::string ini = ReadFile(folder + L"Tesmar.ini");
    return ini.find("SerialPortNum=COM7\r\n") != std::string::npos &&
           ini.find("ModuleChannelNumber=12\r\n") != std::string::npos;
  }, 60);
  const std::string ini = ReadFile(folder + L"Tesmar.ini");
  Report(saved, "the save writes Tesmar.ini", ini.substr(0, ini.find('\r')));

  InDialog("模块类型", [] { Command(res::ID_MODULE_TYPE); },
           [](HWND d) {
             const std::string selected = TextOf(GetDlgItem(d, res::IDC_TYPE_LIST));
             return selected == "ORV-T433" ? std::string() : "the list shows " + selected;
           },
           res::IDCANCEL, "the module type dialog shows the type and cancels");
  const auto about = [](HWND d) {
    const std::string text = TextOf(GetDlgItem(d, res::IDC_COPYRIGHT));
    return text.rfind("版权所有", 0) == 0 ? std::string() : "the box reads " + text;
  };
  InDialog("关于 Tesmar", [] { Command(res::ID_ABOUT); }, about, res::IDOK,
           "the about box shows the copyright");
  InDialog("关于 Tesmar",
           [] { PostMessageW(main_, WM_SYSCOMMAND, res::IDM_ABOUTBOX, 0); }, about, res::IDOK,
           "the system menu's about item opens the same box");

  // Help: the shell opens the manual with the program that PDF documents have (the test's
  // recorder); once the manual is gone, nothing can open it, and the window says so.
  Command(res::ID_HELP_DOCUMENT);
  const bool quiet = !WaitFor([] { return Dialog("Tesmar") != nullptr; }, 3);
  Report(quiet, "the help command hands the manual to the shell");
  DeleteFileW((folder + L"help.pdf").c_str());
  InDialog("Tesmar", [] { Command(res::ID_HELP_DOCUMENT); },
           [](HWND d) {
             const std::string text = BoxText(d);
             return text.rfind("无法打开帮助文档。", 0) == 0 && text.find("help.pdf") != std::string::npos
                        ? std::string()
                        : "the box reads " + text;
           },
           res::IDOK, "without the manual, the help command says that nothing opens it");

  // Close the port, then the window.
  Click(Item(res::IDC_OPEN));
  ExpectLabel(res::IDC_PORT_STATUS, "串口已关闭", 60, "the port closes");
  PostMessageW(main_, WM_CLOSE, 0, 0);
  Report(WaitFor([] { return !IsWindow(main_); }, 60), "the window closes");
  return failures == 0 ? 0 : 1;
}
