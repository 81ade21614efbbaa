// The program on Windows: the main window of the Windows face over the dialog's logic, its
// start-up, its message loop, and the end.
#include "win32/Win32Api.h"

#include <string>

#include "config/ExeDir.h"
#include "config/Utf16.h"
#include "main/Program.h"
#include "win32/MainWindow.h"
#include "win32/MessageBoxes.h"
#include "win32/Texts.h"
#include "win32/Win32Desktop.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  const WindowCommandLine options = program::ReadCommandLine(cfg::CommandLineArguments());
  // A window program has no console to print on: its usage and version come in a box, the
  // usage laid out for it.
  if (options.help) {
    win32::ShowMessageBox(nullptr, WindowUsageForBox(GetAppName()), "", MB_ICONINFORMATION);
    return 0;
  }
  if (options.version) {
    win32::ShowMessageBox(nullptr, win32::VersionText(TESMAR_VERSION), "", MB_ICONINFORMATION);
    return 0;
  }
  program::SystemServices system;
  win32::Win32Desktop desktop;
  win32::MainWindow window(&desktop);
  if (!window.Create()) return 1;
  // The answers of the manual's and the link's openers come back on the window's thread.
  desktop.SetDispatcher(&window.dispatcher());
  program::RunMainDialog(window, window.ui(), desktop, system, options, [&window] {
    window.Show();
    window.Run();
  });
  desktop.SetDispatcher(nullptr);
  return 0;
}
