#include "win32/Dialog.h"

#include <commctrl.h>

#include "win32/DialogTemplate.h"

namespace win32 {
namespace {

// The progress bar, the tool tips and a board's headings are common controls.
void InitCommonControlsOnce() {
  static const bool done = [] {
    INITCOMMONCONTROLSEX controls{
        sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES |
                             ICC_STANDARD_CLASSES};
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  (void)done;
}

}  // namespace

Dialog::Dialog(const res::DialogDef& def, Desktop* desktop, DWORD style)
    : def_(def), template_(BuildTemplate(def, style)), ui_(desktop) {
  InitCommonControlsOnce();
}

Dialog::~Dialog() {
  if (hwnd_) DestroyWindow(hwnd_);
}

HWND Dialog::CreateModeless(HWND owner) {
  return CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                    reinterpret_cast<LPCDLGTEMPLATEW>(template_.data()), owner,
                                    Proc, reinterpret_cast<LPARAM>(this));
}

INT_PTR Dialog::RunModal(HWND owner) {
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                 reinterpret_cast<LPCDLGTEMPLATEW>(template_.data()), owner, Proc,
                                 reinterpret_cast<LPARAM>(this));
}

void Dialog::CentreOver(HWND owner) {
  RECT area;
  if (owner && IsWindowVisible(owner)) {
    GetWindowRect(owner, &area);
  } else {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    area = monitor.rcWork;
  }
  RECT self;
  GetWindowRect(hwnd_, &self);
  const int width = self.right - self.left, height = self.bottom - self.top;
  SetWindowPos(hwnd_, nullptr, (area.left + area.right - width) / 2,
               (area.top + area.bottom - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Dialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

INT_PTR CALLBACK Dialog::Proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Dialog*>(l);
    SetWindowLongPtrW(hwnd, DWLP_USER, l);
    self->hwnd_ = hwnd;
    self->ui_.Attach(hwnd, self->def_);
    self->OnInit();
    return TRUE;  // the focus goes to the first tab stop
  }
  auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
  }
  INT_PTR result = 0;
  if (self->OnMessage(message, w, l, result) || self->ui_.HandleMessage(message, w, l, result)) {
    // A colour request takes its brush as the procedure's value; other answers go through the
    // dialog's message result.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return result;
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    self->OnCommand(LOWORD(w), HIWORD(w));
    return TRUE;
  }
  return FALSE;
}

}  // namespace win32
