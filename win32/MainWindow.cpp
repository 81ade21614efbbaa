#include "win32/MainWindow.h"

#include <dbt.h>

#include <string>
#include <utility>
#include <vector>

#include "res/Layout.h"
#include "res/Menu.h"
#include "res/Resource.h"
#include "win32/SmallDialogs.h"
#include "win32/Texts.h"

namespace win32 {
namespace {

// The device interface class of serial ports (GUID_DEVINTERFACE_COMPORT).
const GUID kComPortInterface = {0x86E0D1E0, 0x8089, 0x11D0,
                                {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
// The window timer that lets a burst of device changes settle (the clock's is 1).
constexpr UINT_PTR kPortsTimer = 2;
// Posted when the production window may go: it is taken away outside its own handling.
constexpr UINT kProductionGoneMessage = WM_APP + 3;

// An accelerator of a menu item's shortcut, "Ctrl+O" or "Ctrl+Shift+S"; false for another form.
bool AcceleratorOf(const char* shortcut, WORD command, ACCEL& out) {
  std::string rest = shortcut;
  out = ACCEL{FVIRTKEY, 0, command};
  for (const auto& [prefix, flag] : {std::pair<std::string, BYTE>{"Ctrl+", FCONTROL}, {"Shift+", FSHIFT}}) {
    if (rest.rfind(prefix, 0) != 0) continue;
    out.fVirt |= flag;
    rest = rest.substr(prefix.size());
  }
  if (rest.size() != 1 || rest[0] < 'A' || rest[0] > 'Z') return false;
  out.key = static_cast<WORD>(rest[0]);  // the virtual key of a letter is its capital
  return true;
}

}  // namespace

MainWindow::MainWindow(Desktop* desktop) : Dialog(res::MainDialog(), desktop) {
  // The about box and the module type dialog share nothing with the main dialog but the files
  // that they read or write.
  SetHandler(res::ID_MODULE_TYPE, [this] { RunModuleTypeDialog(hwnd(), filesDir_); });
  SetHandler(res::ID_ABOUT, [this] { RunAboutBox(hwnd(), filesDir_); });
  SetHandler(res::ID_QUIT, [this] { PostMessageW(hwnd(), WM_CLOSE, 0, 0); });
}

MainWindow::~MainWindow() {
  production_.reset();
  if (portNotification_) UnregisterDeviceNotification(portNotification_);
  if (accelerators_) DestroyAcceleratorTable(accelerators_);
  if (hwnd()) DestroyWindow(hwnd());
  dispatcher_.Detach();
}

bool MainWindow::Create() {
  if (!CreateModeless(nullptr)) return false;
  dispatcher_.Attach(hwnd());
  BuildMenus();
  RegisterPortNotifications();
  CentreOver(nullptr);
  return true;
}

// Arrivals and removals of serial ports' device interfaces come to the window. Without the
// registration (a system that refuses it) the window still hears DBT_DEVNODES_CHANGED, which
// Windows sends to every top-level window.
void MainWindow::RegisterPortNotifications() {
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = kComPortInterface;
  portNotification_ = RegisterDeviceNotificationW(hwnd(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void MainWindow::Show() {
  ShowWindow(hwnd(), SW_SHOW);
  UpdateWindow(hwnd());
}

void MainWindow::BuildMenus() {
  menu_ = CreateMenu();
  std::vector<ACCEL> accelerators;
  for (const res::MenuDef& m : res::MainMenu()) {
    HMENU popup = CreatePopupMenu();
    for (const res::MenuItemDef& item : m.items) {
      if (item.text == nullptr) {
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      // The shortcut stands at the item's right, after a tab, as Windows aligns it.
      std::wstring label = ResourceText(item.text);
      ACCEL accelerator;
      if (item.shortcut != nullptr &&
          AcceleratorOf(item.shortcut, static_cast<WORD>(item.command), accelerator)) {
        label += L"\t" + Text(item.shortcut);
        accelerators.push_back(accelerator);
      }
      AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(item.command), label.c_str());
    }
    AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), ResourceText(m.text).c_str());
  }
  if (!accelerators.empty())
    accelerators_ = CreateAcceleratorTableW(accelerators.data(), static_cast<int>(accelerators.size()));
  // The menu bar takes its room from the client area: the window grows by as much, so that the
  // layout keeps its size.
  RECT before;
  GetClientRect(hwnd(), &before);
  SetMenu(hwnd(), menu_);
  RECT after, frame;
  GetClientRect(hwnd(), &after);
  GetWindowRect(hwnd(), &frame);
  SetWindowPos(hwnd(), nullptr, 0, 0, frame.right - frame.left,
               frame.bottom - frame.top + (before.bottom - after.bottom),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  const res::MenuItemDef& about = res::SystemMenuAbout();
  if (HMENU system = GetSystemMenu(hwnd(), FALSE)) {
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, static_cast<UINT_PTR>(about.command),
                ResourceText(about.text).c_str());
  }
}

void MainWindow::OpenProduction(const res::DialogDef& def,
                                const ProductionWindow::MakeLogic& make) {
  if (!production_) {
    auto window = std::make_unique<ProductionWindow>(def);
    const HWND self = hwnd();
    window->SetGoneHandler([self] { PostMessageW(self, kProductionGoneMessage, 0, 0); });
    if (!window->Create(hwnd(), make)) return;
    production_ = std::move(window);
  }
  production_->Raise();
}

void MainWindow::ShutdownProduction() {
  // The logic goes first, then its window: the owner keeps the focus.
  if (production_ && production_->hwnd() && GetActiveWindow() == production_->hwnd())
    SetActiveWindow(hwnd());
  production_.reset();
}

void MainWindow::SetHandler(int command, std::function<void()> handler) {
  handlers_[command] = std::move(handler);
}

void MainWindow::RunCommand(int command) {
  auto it = handlers_.find(command);
  if (it != handlers_.end() && it->second) it->second();
}

void MainWindow::OnCommand(int id, int code) {
  // A field or list that takes the focus makes its group's button the default one, which Enter
  // presses.
  if (FollowFocus(id, code)) return;
  // A button's click or a menu command; the labels' clicks name no handler. IDOK and IDCANCEL
  // name no control of this window: what Windows sends for Enter and Escape does nothing.
  if (code == BN_CLICKED && id != res::IDOK && id != res::IDCANCEL) RunCommand(id);
}

bool MainWindow::OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) {
  switch (message) {
    case Win32Dispatcher::kRunMessage:
      dispatcher_.RunQueued();
      result = 0;
      return true;
    case WM_SYSCOMMAND:
      if ((w & 0xFFF0) != static_cast<WPARAM>(res::SystemMenuAbout().command)) return false;
      RunCommand(res::ID_ABOUT);
      result = 0;
      return true;
    case WM_COMMAND:
      // An accelerator's command (code 1, no control): the menu item's. Controls' notifications
      // go on to the dialog.
      if (HIWORD(w) != 1 || l != 0) return false;
      RunCommand(LOWORD(w));
      result = 0;
      return true;
    case WM_DEVICECHANGE:
      if (w == DBT_DEVICEARRIVAL || w == DBT_DEVICEREMOVECOMPLETE || w == DBT_DEVNODES_CHANGED)
        SetTimer(hwnd(), kPortsTimer, kPortsSettleMs, nullptr);  // a new change restarts it
      result = TRUE;
      return true;
    case WM_TIMER:
      if (w != kPortsTimer) return false;
      KillTimer(hwnd(), kPortsTimer);
      if (portsChanged_) portsChanged_();
      if (production_) production_->PortsChanged();
      result = 0;
      return true;
    case kProductionGoneMessage:
      ShutdownProduction();
      result = 0;
      return true;
    case WM_CLOSE:
      Close();
      result = 0;
      return true;
    case WM_DESTROY:
      dispatcher_.Detach();
      if (running_) PostQuitMessage(0);
      return false;
    default:
      return false;
  }
}

void MainWindow::Close() {
  ShutdownProduction();
  if (closeHandler_) {
    auto handler = std::move(closeHandler_);
    closeHandler_ = nullptr;
    handler();
  }
  DestroyWindow(hwnd());
}

void MainWindow::Handle(MSG& m) {
  if (HandleEnterOrEscape(m)) return;
  if (production_ && production_->Handle(m)) return;
  if (accelerators_ && hwnd() && (m.hwnd == hwnd() || IsChild(hwnd(), m.hwnd)) &&
      TranslateAcceleratorW(hwnd(), accelerators_, &m))
    return;
  if (hwnd() && IsDialogMessageW(hwnd(), &m)) return;
  TranslateMessage(&m);
  DispatchMessageW(&m);
}

void MainWindow::Run() {
  running_ = true;
  MSG m;
  while (hwnd() && GetMessageW(&m, nullptr, 0, 0) > 0) Handle(m);
  running_ = false;
}

}  // namespace win32
