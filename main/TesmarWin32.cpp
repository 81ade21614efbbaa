// The program on Windows: the main window of the Windows face over the dialog's logic, its
// start-up, its message loop, and the end.
#include "win32/Win32Api.h"

#include <shellapi.h>

#include "main/Program.h"
#include "win32/MainWindow.h"
#include "win32/MessageBoxes.h"
#include "win32/Texts.h"
#include "win32/Win32Desktop.h"

namespace {

// The one option of the program; every other argument is ignored.
bool AskedForVersion() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  bool asked = false;
  for (int i = 1; argv && i < argc; ++i)
    if (lstrcmpW(argv[i], L"--version") == 0) asked = true;
  LocalFree(argv);
  return asked;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  // A window program has no console to print on.
  if (AskedForVersion()) {
    win32::ShowMessageBox(nullptr, win32::VersionText(TESMAR_VERSION), "", MB_ICONINFORMATION);
    return 0;
  }
  program::SystemServices system;
  win32::Win32Desktop desktop;
  win32::MainWindow window(&desktop);
  if (!window.Create()) return 1;
  desktop.SetOwner(window.hwnd());
  program::RunMainDialog(window, window.ui(), desktop, system, [&window] {
    window.Show();
    window.Run();
  });
  return 0;
}
