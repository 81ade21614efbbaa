#pragma once
// The main window: dialog 102 with menu bar 129 and the about item of its system menu, built
// from the layout tables. It routes button clicks and menu commands to handlers keyed by their
// numbers and runs its own message loop. Enter presses the button of the focused control's group
// (res::EnterButton), which is shown as the default button; Escape is dropped, so that it never
// closes the window. 文件 > 退出 closes it. It owns the production window while that is open.
#include "win32/Win32Api.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "win32/Dialog.h"
#include "win32/ProductionWindow.h"
#include "win32/Win32Dispatcher.h"

struct ProductionServices;

namespace win32 {

class MainWindow : public Dialog {
 public:
  explicit MainWindow(Desktop* desktop = nullptr);
  ~MainWindow() override;

  // Builds the window without showing it, in the middle of the screen; false when Windows could
  // not build it.
  bool Create();
  void Show();

  UiDispatcher& dispatcher() { return dispatcher_; }

  // The operation run when the button or the menu command of this number is chosen.
  void SetHandler(int command, std::function<void()> handler);
  // Ticks of the timers started through ui(), with the timer's id.
  void SetTickHandler(std::function<void(int)> tick) { ui().SetTickHandler(std::move(tick)); }
  // Runs when the system's serial ports may have changed: WM_DEVICECHANGE for a COM port's
  // device interface (registered at Create) or for the device tree, kPortsSettleMs after the
  // last of a burst, so that the system's list of ports has caught up.
  void SetPortsChangedHandler(std::function<void()> handler) { portsChanged_ = std::move(handler); }
  static constexpr int kPortsSettleMs = 250;
  // Runs once when the window closes (close button, system menu, Alt+F4), before it goes, and
  // after the production window has been shut down.
  void SetCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
  // The folder of the text files that the about box and the module type dialog read and write;
  // empty means the executable's folder.
  void SetFilesDir(const std::string& dir) { filesDir_ = dir; }

  // Opens the production window (res::ProductionDialog) with CProductionDlg behind it, or shows
  // and raises it when it is open. The services' controls, dispatcher and closeWindow are the
  // window's own (win32/ProductionShow.cpp).
  void ShowProduction(const ProductionServices& services);
  // The same with the logic that make builds over the production window's controls, and the
  // window's layout def.
  void OpenProduction(const res::DialogDef& def, const ProductionWindow::MakeLogic& make);
  // The production window while it is open, else nullptr.
  ProductionWindow* production() const { return production_.get(); }
  // Shuts the production window's logic down and takes the window away; nothing when none is
  // open.
  void ShutdownProduction();

  // Handles one message of the thread as the window's loop does: Enter and Escape bound for the
  // window or its controls are the window's (an opened drop-down list keeps them): Enter presses
  // its group's button, Escape nothing; the dialog's keyboard navigation comes next, and
  // everything else is dispatched. The production window's messages get its own keyboard
  // navigation.
  void Handle(MSG& message);
  // Runs the loop until the window has closed.
  void Run();

 protected:
  void OnCommand(int id, int code) override;
  bool OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) override;

 private:
  void BuildMenus();
  void RegisterPortNotifications();
  void Close();
  void RunCommand(int command);

  Win32Dispatcher dispatcher_;
  std::map<int, std::function<void()>> handlers_;
  std::function<void()> closeHandler_;
  std::function<void()> portsChanged_;
  HDEVNOTIFY portNotification_ = nullptr;
  std::string filesDir_;
  HMENU menu_ = nullptr;
  HACCEL accelerators_ = nullptr;  // the menu items' shortcuts
  std::unique_ptr<ProductionWindow> production_;
  bool running_ = false;
};

}  // namespace win32
