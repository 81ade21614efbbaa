/*
 * Runs a dialog, modal or modeless, from an in-memory template built from its layout table. Proc
 * is the dialog procedure. WM_INITDIALOG carries the Dialog pointer, which is kept in DWLP_USER
 * and used to attach the Win32Ui and call OnInit. Later messages go first to OnMessage, then to
 * the Win32Ui, and WM_COMMAND to OnCommand. HandleEnterOrEscape and FollowFocus both use
 * res::EnterButton to find the button that Enter presses for the focused control.
 */
#include "win32/Dialog.h"

#include <commctrl.h>

#include "win32/DialogTemplate.h"

namespace win32 {
namespace {

// The progress bar, the tool tips and a board's headings are common controls.
void InitCommonControlsOnce() {
  // The static initialiser runs once per process, when the first Dialog is built.
  static const bool done = [] {
    INITCOMMONCONTROLSEX controls{
        sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES |
                             ICC_STANDARD_CLASSES};
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  (void)done;
}

bool IsEnterOrEscape(const MSG& m) {
  return (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR) &&
         (m.wParam == VK_RETURN || m.wParam == VK_ESCAPE);
}

// A combo box whose list is open; Enter and Escape then belong to it.
bool IsDroppedList(HWND w) {
  wchar_t name[16] = L"";
  GetClassNameW(w, name, 16);
  return lstrcmpiW(name, L"ComboBox") == 0 && SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

}  // namespace

// def_ is kept as a reference, so the layout must outlive the Dialog; the template is built once
// and used by each CreateModeless and RunModal.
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
    // No visible owner: the work area of the monitor holding the owner, else the dialog, else the
    // primary one.
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    area = monitor.rcWork;
  }
  RECT self;
  GetWindowRect(hwnd_, &self);
  const int width = self.right - self.left, height = self.bottom - self.top;
  // With an area from 0 to 1000 and a dialog 400 wide, x comes to 300.
  SetWindowPos(hwnd_, nullptr, (area.left + area.right - width) / 2,
               (area.top + area.bottom - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int Dialog::ControlOf(HWND window) const {
  // Walks up the parents to the direct child of the dialog, whose id is the control number; a
  // window inside a combo box thus maps to the combo.
  for (; window != nullptr && window != hwnd_; window = GetParent(window))
    if (GetParent(window) == hwnd_) return GetDlgCtrlID(window);
  return 0;
}

bool Dialog::HandleEnterOrEscape(const MSG& m) {
  if (!IsEnterOrEscape(m) || !hwnd_) return false;
  if (m.hwnd != hwnd_ && !IsChild(hwnd_, m.hwnd)) return false;
  for (HWND w = m.hwnd; w && w != hwnd_; w = GetParent(w))
    if (IsDroppedList(w)) return false;
  // Bit 30 of lParam is set for an auto-repeated key, so Enter held down presses the button only
  // once.
  const bool repeated = (m.lParam & (1L << 30)) != 0;
  // Escape, key-ups, WM_CHAR and repeats are reported as handled and do nothing.
  if (m.message != WM_KEYDOWN || m.wParam != VK_RETURN || repeated) return true;
  const int id = res::EnterButton(def_, ControlOf(m.hwnd));
  const HWND button = id != 0 ? GetDlgItem(hwnd_, id) : nullptr;
  // As the dialog manager presses a default button: the command, without moving the focus.
  if (button != nullptr && IsWindowEnabled(button))
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return true;
}

bool Dialog::FollowFocus(int id, int code) {
  // The codes of the kinds' notifications overlap (LBN_SETFOCUS is CBN_KILLFOCUS's number).
  res::Kind kind = res::Kind::Label;
  // The last control in the layout with that id gives the kind; an id the layout lacks stays Label
  // and is refused.
  for (const res::ControlDef& c : def_.controls)
    if (c.id == id) kind = c.kind;
  switch (kind) {
    case res::Kind::Edit:
    case res::Kind::ReadOnlyEdit:
    case res::Kind::ReadOnlyMultiEdit:
      if (code != EN_SETFOCUS) return false;
      break;
    case res::Kind::DropDown:
    case res::Kind::SortedDropDown:
      if (code != CBN_SETFOCUS) return false;
      break;
    case res::Kind::ChoiceList:
      if (code != LBN_SETFOCUS) return false;
      break;
    default:
      return false;
  }
  // A control that is itself its group's Enter button is not made the default again.
  if (const int button = res::EnterButton(def_, id); button != 0 && button != id)
    SendMessageW(hwnd_, DM_SETDEFID, static_cast<WPARAM>(button), 0);
  return true;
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
    // Cleared at the window's last message, so hwnd() reads nullptr and the destructor does not
    // destroy the window a second time.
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
    // Commands not answered above reach OnCommand and count as handled.
    self->OnCommand(LOWORD(w), HIWORD(w));
    return TRUE;
  }
  return FALSE;
}

}  // namespace win32
