#include "win32/ProductionWindow.h"

#include <algorithm>

#include "res/Resource.h"

namespace win32 {
namespace {

using res::Kind;

// A window that may be made larger (and as large as the screen), with no minimise button: an
// owned window would go to a corner of the desktop, not to the task bar.
constexpr DWORD kStyle =
    DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;

const res::ControlDef* Find(const res::DialogDef& def, int id) {
  for (const res::ControlDef& c : def.controls)
    if (c.id == id) return &c;
  return nullptr;
}

// Whether a notification is a command of the logic's: a button's click or a check box's, a new
// selection in a drop-down list or a choice list. Labels' clicks and the fields' own
// notifications are none.
bool IsCommand(Kind kind, int code) {
  switch (kind) {
    case Kind::Button:
    case Kind::DefaultButton:
    case Kind::CheckBox:
      return code == BN_CLICKED;
    case Kind::DropDown:
    case Kind::SortedDropDown:
      return code == CBN_SELCHANGE;
    case Kind::ChoiceList:
      return code == LBN_SELCHANGE;
    default:
      return false;
  }
}

int Width(const RECT& r) { return r.right - r.left; }

}  // namespace

ProductionWindow::ProductionWindow(const res::DialogDef& def) : Dialog(def, nullptr, kStyle) {}

ProductionWindow::~ProductionWindow() {
  if (logic_) {
    logic_->Shutdown();
    logic_.reset();
  }
}

bool ProductionWindow::Create(HWND owner, const MakeLogic& make) {
  owner_ = owner;
  if (!CreateModeless(owner)) return false;
  logic_ = make(*this);
  if (logic_) logic_->Init();
  return true;
}

void ProductionWindow::OnInit() {
  RECT client;
  GetClientRect(hwnd(), &client);
  client_ = {client.right, client.bottom};
  RECT frame;
  GetWindowRect(hwnd(), &frame);
  frame_ = {frame.right - frame.left, frame.bottom - frame.top};
  const res::DialogDef& layout = def();
  for (size_t i = 0; i < layout.controls.size(); ++i) {
    const res::ControlDef& c = layout.controls[i];
    HWND w = ui().windows()[i];
    if (!w) continue;
    RECT at;
    if (c.kind == Kind::Board) {
      // Its layout's place: its headings stand in its top.
      RECT corner{c.x, c.y, c.x, c.y}, size{0, 0, c.width, c.height};
      MapDialogRect(hwnd(), &corner);
      MapDialogRect(hwnd(), &size);
      at = {corner.left, corner.top, corner.left + size.right, corner.top + size.bottom};
      board_ = at;
    } else {
      GetWindowRect(w, &at);
      MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&at), 2);
    }
    places_.push_back({w, c.id, at});
  }
  CentreOver(owner_);
}

void ProductionWindow::LayOut(int dx, int dy) {
  dx = std::max(dx, 0);
  dy = std::max(dy, 0);
  for (const Place& p : places_) {
    RECT r = p.at;
    const bool board = r.left == board_.left && r.top == board_.top && r.right == board_.right &&
                       r.bottom == board_.bottom;
    const bool holdsBoard = !board && r.left <= board_.left && r.top <= board_.top &&
                            r.right >= board_.right && r.bottom >= board_.bottom;
    if (board || holdsBoard) {
      // The board, and a frame around it, take the room.
      r.right += dx;
      r.bottom += dy;
    } else if (r.top >= board_.bottom) {
      // Under the board: a wide control widens with it; one on its right half keeps to the
      // right edge.
      OffsetRect(&r, 0, dy);
      if (Width(r) >= Width(board_) / 2)
        r.right += dx;
      else if (r.left >= board_.left + Width(board_) / 2)
        OffsetRect(&r, dx, 0);
    } else if (r.left >= board_.right) {
      OffsetRect(&r, dx, 0);  // beside the board
    }
    if (board) {
      ui().Place(p.id, r);
      continue;
    }
    const bool resized = Width(r) != Width(p.at);
    // A drop-down list's window is as high as its opened list: only its place changes.
    SetWindowPos(p.window, nullptr, r.left, r.top, Width(r), r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (resized ? 0 : SWP_NOSIZE));
  }
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void ProductionWindow::Raise() {
  if (!hwnd()) return;
  ShowWindow(hwnd(), IsIconic(hwnd()) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd());
}

bool ProductionWindow::Handle(MSG& m) {
  if (HandleEnterOrEscape(m)) return true;
  return hwnd() && (m.hwnd == hwnd() || IsChild(hwnd(), m.hwnd)) && IsDialogMessageW(hwnd(), &m);
}

void ProductionWindow::PortsChanged() {
  if (logic_) logic_->OnPortsChanged();
}

void ProductionWindow::Go() {
  if (!gone_) return;
  auto gone = std::move(gone_);
  gone_ = nullptr;
  gone();
}

void ProductionWindow::OnCommand(int id, int code) {
  // The close button (IDCANCEL) is the logic's as every button is. Escape presses nothing (it
  // must not stop a run by chance: Handle drops it), and Enter only its group's button.
  if (FollowFocus(id, code) || !logic_) return;
  const res::ControlDef* c = Find(def(), id);
  if (c && IsCommand(c->kind, code)) logic_->OnCommand(id);
}

bool ProductionWindow::OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) {
  switch (message) {
    case WM_CLOSE:
      if (!logic_ || logic_->OnClose()) Go();
      result = 0;
      return true;
    case WM_SIZE:
      if (w != SIZE_MINIMIZED && !places_.empty())
        LayOut(LOWORD(l) - client_.cx, HIWORD(l) - client_.cy);
      return false;
    case WM_GETMINMAXINFO:
      if (frame_.cx > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        info->ptMinTrackSize = {frame_.cx, frame_.cy};
      }
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace win32
