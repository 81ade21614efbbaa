/*
 * Drives the standard controls of one dialog through a control number and the kind the layout
 * gives it. Attach pairs the template's controls with the dialog's child windows, records each
 * numbered control's window and kind, and sets up the icons, tool tips, the hyperlink label and
 * each board. Operations find their control with Control and IsKind and return early on an unknown
 * number or the wrong kind. HandleMessage answers the dialog's colour, command, timer, drawing and
 * notification messages that these operations depend on. A board is an owner-drawn list box with a
 * header control made above it: SetBoard stores the rows, LayOutColumns measures the column
 * widths, and DrawRow paints each row from the stored rows.
 */
#include "win32/Win32Ui.h"

#include <commctrl.h>

#include <algorithm>

#include "win32/Controls.h"
#include "win32/DialogTemplate.h"
#include "win32/Icon.h"
#include "win32/LinkLabel.h"
#include "win32/MessageBoxes.h"
#include "win32/Texts.h"

namespace win32 {
namespace {

using res::Kind;

// The background of a field whose value was refused.
constexpr COLORREF kRefusedColor = RGB(255, 214, 214);

// Posted to the dialog after a change of DPI, once Windows has made the dialog's font anew.
constexpr UINT kRefitFontsMessage = WM_APP + 2;
// HandleMessage leaves this message unanswered, so the dialog's own handling still runs; it only
// queues the font refit behind it.
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED

// Maps the icon to MessageBox's MB_ flag; None, and any value the switch does not name, gives 0,
// which is no icon.
UINT BoxIcon(UiOps::Icon icon) {
  switch (icon) {
    case UiOps::Icon::Error:
      return MB_ICONERROR;
    case UiOps::Icon::Exclamation:
      return MB_ICONEXCLAMATION;
    case UiOps::Icon::None:
      break;
  }
  return 0;
}

// A board's room around its texts, in pixels of its font's height: a row's height is the font's
// and two paddings, a cell's text stands a padding from its left.
int Padding(int fontHeight) { return fontHeight / 4 + 2; }

// Joins the cells with tabs, and turns a tab inside a cell into a space so that the entry has
// exactly one tab between each pair of cells: cells "A" and "b\tc" give "A\tb c". DrawRow paints
// from the stored rows, not from this text.
std::wstring RowText(const UiOps::BoardRow& row) {
  std::wstring text;
  for (size_t i = 0; i < row.cells.size(); ++i) {
    if (i > 0) text += L'\t';
    std::wstring cell = Text(row.cells[i]);
    for (wchar_t& c : cell)
      if (c == L'\t') c = L' ';
    text += cell;
  }
  return text;
}

// Selects the font into the caller's DC only for the measurement and restores the previous object,
// so the DC is left as it was; the width is 0 if the measurement fails, since size starts zeroed.
int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

// Takes a DC of its own for the window, measures the font's full cell height, and releases the DC;
// the result is 0 if the metrics cannot be read.
int FontHeight(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

}  // namespace

// Idle, and any tone the switch does not name, takes the system's window colours, so such rows
// look like an ordinary list.
ToneColours ColoursOf(UiOps::BoardRow::Tone tone) {
  using Tone = UiOps::BoardRow::Tone;
  switch (tone) {
    case Tone::Busy:
      return {RGB(255, 191, 0), RGB(0, 0, 0)};
    case Tone::Pass:
      return {RGB(0, 150, 60), RGB(255, 255, 255)};
    case Tone::Fail:
      return {RGB(210, 30, 30), RGB(255, 255, 255)};
    case Tone::Problem:
      return {RGB(160, 160, 160), RGB(0, 0, 0)};
    case Tone::Idle:
      break;
  }
  return {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)};
}

// Only stores desktop; no window or GDI object exists until Attach.
Win32Ui::Win32Ui(Desktop* desktop) : desktop_(desktop) {}

// The label goes first, then the brush, the Chinese font, both icons and each board's two fonts;
// every handle is tested because Attach, FitFont or AttachBoard may not have made it.
Win32Ui::~Win32Ui() {
  link_.reset();
  if (refusedBrush_) DeleteObject(refusedBrush_);
  if (cjkFont_) DeleteObject(cjkFont_);
  if (bigIcon_) DestroyIcon(bigIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
  for (auto& [id, board] : boards_) {
    (void)id;
    if (board.font) DeleteObject(board.font);
    if (board.headingFont) DeleteObject(board.headingFont);
  }
}

void Win32Ui::Attach(HWND dialog, const res::DialogDef& def) {
  dialog_ = dialog;
  refusedBrush_ = CreateSolidBrush(kRefusedColor);
  bigIcon_ = AppIcon(32);
  smallIcon_ = AppIcon(16);
  SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  tips_.Create(dialog);

  // Windows makes the controls in the template's order, and keeps them in that order.
  const std::vector<const res::ControlDef*> order = TemplateOrder(def);
  // One slot per layout control; a slot stays nullptr when the dialog has fewer child windows than
  // the template has controls.
  windows_.assign(def.controls.size(), nullptr);
  HWND child = GetWindow(dialog, GW_CHILD);
  for (const res::ControlDef* c : order) {
    if (!child) break;
    // The pointer's distance from the start of def.controls is the control's place in the layout,
    // so windows_ follows the layout's order while this loop walks the template's.
    windows_[static_cast<size_t>(c - def.controls.data())] = child;
    // A negative number leaves the control out of controls_ and kinds_, so no operation by number
    // reaches it.
    if (c->id >= 0) {
      controls_[c->id] = child;
      kinds_[c->id] = c->kind;
    }
    if (c->kind == Kind::Icon) SendMessageW(child, STM_SETICON, reinterpret_cast<WPARAM>(bigIcon_), 0);
    FitFont(child, WindowText(child));
    // Only unnumbered labels, the fixed captions, are widened; numbered labels keep their template
    // size.
    if (c->kind == Kind::Label && c->id < 0) WidenCaption(child);
    // Only the first hyperlink control gets a LinkLabel; any later one stays a plain control.
    if (c->kind == Kind::HyperLink && !link_) {
      link_ = std::make_unique<LinkLabel>(child, desktop_, tips_);
      link_->Attach();
    }
    child = GetWindow(child, GW_HWNDNEXT);
  }
  // Boards come after the loop because AttachBoard needs Control(c.id), which the loop fills.
  for (const res::ControlDef& c : def.controls)
    if (c.kind == Kind::Board)
      if (HWND rows = Control(c.id)) AttachBoard(c.id, rows);
}

// Both fonts copy the dialog's font: the headings bold, the rows bold with lfHeight doubled (for
// example -11 becomes -22).
void Win32Ui::AttachBoard(int id, HWND rows) {
  Board& board = boards_[id];
  board.rows = rows;
  LOGFONTW look{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)), sizeof look, &look);
  look.lfWeight = FW_BOLD;
  board.headingFont = CreateFontIndirectW(&look);
  look.lfHeight *= 2;
  board.font = CreateFontIndirectW(&look);
  SendMessageW(rows, WM_SETFONT, reinterpret_cast<WPARAM>(board.font), FALSE);
  const int height = FontHeight(rows, board.font);
  // Each row is the font's height and a padding above and below: a tmHeight of 26 gives Padding 26
  // / 4 + 2 = 8 and rows 26 + 16 = 42 pixels high.
  SendMessageW(rows, LB_SETITEMHEIGHT, 0, height + 2 * Padding(height));
  // The headings: a header control of the dialog, just above the rows, that the user cannot
  // drag (the rows' columns follow the program's widths only).
  board.headings = CreateWindowExW(0, WC_HEADERW, L"", WS_CHILD | WS_VISIBLE | HDS_HORZ, 0, 0, 0,
                                   0, dialog_, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(board.headings, WM_SETFONT, reinterpret_cast<WPARAM>(board.headingFont), FALSE);
  // Puts the headings right after the rows in the z order, without moving or sizing them yet.
  SetWindowPos(board.headings, rows, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT r;
  GetWindowRect(rows, &r);
  // The rows' rectangle in the dialog's client coordinates is the whole board's area, which Place
  // then splits between the headings and the rows.
  MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
  Place(id, r);
}

// An unknown number does nothing; a control that is not a board is just moved and sized to r.
void Win32Ui::Place(int id, const RECT& r) {
  HWND w = Control(id);
  if (!w) return;
  auto board = boards_.find(id);
  if (board == boards_.end()) {
    SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  RECT area = r;
  WINDOWPOS place{};
  HDLAYOUT layout{&area, &place};
  // HDM_LAYOUT has the header report its own height and position inside area; with r from top 100
  // to bottom 300 and a 24-pixel header, the headings sit at 100 and the rows take 124 to 300, 176
  // pixels high.
  SendMessageW(board->second.headings, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  SetWindowPos(board->second.headings, nullptr, place.x, place.y, place.cx, place.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(w, nullptr, r.left, r.top + place.cy, r.right - r.left,
               r.bottom - r.top - place.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // The rows' client width may have changed, and the widest column absorbs the difference.
  LayOutColumns(board->second);
}

HWND Win32Ui::BoardHeadings(int id) const {
  auto board = boards_.find(id);
  return board == boards_.end() ? nullptr : board->second.headings;
}

void Win32Ui::WidenCaption(HWND caption) {
  // A substitute font's letters may run wider than the original's: a fixed caption that would
  // be cut grows to its text.
  const SIZE size = TextExtent(caption);
  RECT r;
  GetClientRect(caption, &r);
  // Only grows the caption, never shrinks it, and keeps its height.
  if (size.cx > r.right)
    SetWindowPos(caption, nullptr, 0, 0, size.cx, r.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Ui::FitFont(HWND control, const std::wstring& text) {
  if (!DialogFont().shellFont) return;  // the Chinese dialogs' font draws every text
  const bool needs = NeedsCjkFont(text);
  // Nothing to do when the control already shows the font its text needs, so repeated texts send
  // no WM_SETFONT.
  if (needs == (cjkControls_.count(control) != 0)) return;
  const HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0));
  if (needs) {
    if (!cjkFont_) cjkFont_ = CjkFontLike(dialogFont);
    // If the font cannot be made, the control keeps the dialog's font and is not recorded, so its
    // next text tries again.
    if (!cjkFont_) return;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(cjkFont_), TRUE);
    cjkControls_.insert(control);
  } else {
    // Back to the dialog's current font, which after a change of DPI is the rescaled one.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), TRUE);
    cjkControls_.erase(control);
  }
}

// The new font reaches every recorded control before the old one is deleted, so no control is left
// holding a deleted handle; if the new font cannot be made, the old one stays in use.
void Win32Ui::RefitFonts() {
  if (!cjkFont_) return;
  const HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0));
  const HFONT font = CjkFontLike(dialogFont);
  if (!font) return;
  for (HWND control : cjkControls_) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  DeleteObject(cjkFont_);
  cjkFont_ = font;
}

HWND Win32Ui::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// False for an unknown number; otherwise true when the control's kind is any of those listed.
bool Win32Ui::IsKind(int id, std::initializer_list<Kind> kinds) const {
  auto it = kinds_.find(id);
  if (it == kinds_.end()) return false;
  for (Kind k : kinds)
    if (it->second == k) return true;
  return false;
}

bool Win32Ui::IsList(int id) const { return IsKind(id, {Kind::DropDown, Kind::SortedDropDown}); }

// Returning false lets the dialog's default processing handle the message.
bool Win32Ui::HandleMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) {
  switch (message) {
    case WM_CTLCOLOREDIT: {
      // An edit field asks, and so does a drop-down list for its selection field.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(l));
      // An unmarked field gets the default colours; for a marked one the text background and the
      // brush for the rest of the field are both kRefusedColor.
      if (!IsMarked(id)) return false;
      SetBkColor(reinterpret_cast<HDC>(w), kRefusedColor);
      result = reinterpret_cast<INT_PTR>(refusedBrush_);
      return true;
    }
    case WM_CTLCOLORSTATIC:
      // Only the hyperlink label's colour request is answered; other static controls fall through.
      if (!link_ || reinterpret_cast<HWND>(l) != link_->window()) break;
      result = reinterpret_cast<INT_PTR>(link_->OnColor(reinterpret_cast<HDC>(w)));
      return true;
    case WM_COMMAND:
      // The user typed or chose; a program's change of text comes here too (EN_CHANGE).
      if (HIWORD(w) == EN_CHANGE || HIWORD(w) == CBN_SELCHANGE) Unmark(LOWORD(w));
      break;
    case kDpiChanged:
      if (cjkFont_) PostMessageW(dialog_, kRefitFontsMessage, 0, 0);
      break;  // the dialog's own handling scales it
    case kRefitFontsMessage:
      RefitFonts();
      result = 0;
      return true;
    case WM_TIMER:
      // StartTimer uses the caller's id as the Windows timer id, so w is that id; the tick is
      // answered even when no handler is set.
      if (tick_) tick_(static_cast<int>(w));
      result = 0;
      return true;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      // For WM_DRAWITEM, w is the control's number; only a board's own rows list is drawn here.
      auto board = boards_.find(static_cast<int>(w));
      if (board == boards_.end() || item.hwndItem != board->second.rows) break;
      DrawRow(board->second, item);
      result = TRUE;
      return true;
    }
    case WM_NOTIFY: {
      // The headings keep the widths of the rows' columns.
      const auto& note = *reinterpret_cast<const NMHDR*>(l);
      if (note.code != HDN_BEGINTRACKW && note.code != HDN_BEGINTRACKA &&
          note.code != HDN_DIVIDERDBLCLICKW && note.code != HDN_DIVIDERDBLCLICKA)
        break;
      // The notification is answered only when it comes from one of the boards' header controls;
      // any other header's is left to the dialog.
      for (const auto& [id, board] : boards_) {
        (void)id;
        if (board.headings != note.hwndFrom) continue;
        result = TRUE;
        return true;
      }
      break;
    }
    default:
      break;
  }
  return false;
}

void Win32Ui::SetText(int id, const std::string& text) {
  HWND w = Control(id);
  if (!w) return;
  if (IsList(id)) {
    // A drop-down list shows only its entries: the text selects the entry that spells it.
    const LRESULT index =
        SendMessageW(w, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(Text(text).c_str()));
    if (index != CB_ERR) SelectIndex(id, static_cast<int>(index));
    return;
  }
  const std::wstring wide = Text(text);
  if (WindowText(w) == wide) return;  // the same text is no change: a mark stays
  // The font is set before the text, so the new text is drawn in the font it needs.
  FitFont(w, wide);
  SetWindowTextW(w, wide.c_str());
}

std::string Win32Ui::GetText(int id) {
  HWND w = Control(id);
  // A missing control reads as an empty string.
  return w ? FromControl(WindowText(w)) : std::string();
}

void Win32Ui::Enable(int id, bool enabled) {
  HWND w = Control(id);
  if (w == nullptr) return;
  // A disabled control loses the focus to nothing (the dialog's own focus handling would hand it
  // to the first control), and with it the keys, Tab too, until the user clicks a control.
  if (!enabled && GetFocus() == w) focusBack_ = id;
  EnableWindow(w, enabled ? TRUE : FALSE);
  // The focus is given back only when it went nowhere else meanwhile: it still rests on the
  // control or the dialog, or on nothing while the dialog is the active window.
  if (enabled && focusBack_ == id) {
    focusBack_ = 0;
    const HWND now = GetFocus();
    // WM_NEXTDLGCTL moves the default button's frame with the focus, as Tab does.
    if (now == w || now == dialog_ || (now == nullptr && GetActiveWindow() == dialog_))
      SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w), TRUE);
  }
}

void Win32Ui::ResetList(int id) {
  if (IsChoiceList(id)) {
    SendMessageW(Control(id), LB_RESETCONTENT, 0, 0);
    return;
  }
  if (!IsList(id)) return;
  const bool hadSelection = SelectedIndex(id) >= 0;
  SendMessageW(Control(id), CB_RESETCONTENT, 0, 0);
  // A width of 0 lets AddEntry's widening start over from the new entries.
  SendMessageW(Control(id), CB_SETDROPPEDWIDTH, 0, 0);
  tips_.ClearEntries(Control(id));
  // A selection that the reset takes away counts as a change of selection and takes the mark away.
  if (hadSelection) Unmark(id);
}

void Win32Ui::AddEntry(int id, const std::string& text) {
  // At the end, or in a sorted list at its sorted place; the selection stays where it is.
  const std::wstring entry = Text(text);
  if (IsChoiceList(id)) {
    SendMessageW(Control(id), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    return;
  }
  if (!IsList(id)) return;
  const HWND list = Control(id);
  SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  // The opened list is as wide as its longest entry (a port with its device), even where the
  // closed list shows only its beginning.
  HDC dc = GetDC(list);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, entry.c_str(), static_cast<int>(entry.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  // Two scroll-bar widths of room beyond the text: a 180-pixel entry with a 17-pixel scroll bar
  // asks for 214 pixels; the opened width only ever grows.
  const int wide = size.cx + 2 * GetSystemMetrics(SM_CXVSCROLL);
  if (wide > static_cast<int>(SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0)))
    SendMessageW(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(wide), 0);
}

void Win32Ui::SetTitle(const std::string& text) {
  if (dialog_ != nullptr) SetWindowTextW(dialog_, Text(text).c_str());
}

int Win32Ui::EntryCount(int id) {
  if (IsChoiceList(id)) {
    const LRESULT n = SendMessageW(Control(id), LB_GETCOUNT, 0, 0);
    // An error reads as 0 entries, as does any kind that has no entries.
    return n == LB_ERR ? 0 : static_cast<int>(n);
  }
  if (!IsList(id)) return 0;
  const LRESULT n = SendMessageW(Control(id), CB_GETCOUNT, 0, 0);
  return n == CB_ERR ? 0 : static_cast<int>(n);
}

std::string Win32Ui::EntryText(int id, int index) {
  // EntryCount is 0 for kinds without entries, so this check also turns them away.
  if (index < 0 || index >= EntryCount(id)) return {};
  HWND w = Control(id);
  if (IsChoiceList(id)) {
    const LRESULT length = SendMessageW(w, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return {};
    // One more character for the terminating nul the control writes; the string is then cut to the
    // length the control returned.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(w, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
    return FromControl(text);
  }
  const LRESULT length = SendMessageW(w, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(w, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(got == CB_ERR ? 0 : static_cast<size_t>(got));
  return FromControl(text);
}

int Win32Ui::SelectedIndex(int id) {
  if (!IsList(id)) return -1;
  const LRESULT index = SendMessageW(Control(id), CB_GETCURSEL, 0, 0);
  // -1 means no selection, or a control that is not a drop-down list.
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

void Win32Ui::SelectIndex(int id, int index) {
  if (!IsList(id)) return;
  // An index that names no entry clears the selection (Windows would keep it).
  if (index < 0 || index >= EntryCount(id)) index = -1;
  // The same index sends nothing and keeps a mark.
  if (index == SelectedIndex(id)) return;
  SendMessageW(Control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // A selection set by message raises no CBN_SELCHANGE, so the mark is taken here as a user's
  // choice would take it.
  Unmark(id);
}

void Win32Ui::SetLinkAddress(int id, const std::string& address) {
  if (link_ && IsKind(id, {Kind::HyperLink})) link_->SetAddress(address);
}

void Win32Ui::SetUnderlined(int id, bool underlined) {
  if (link_ && IsKind(id, {Kind::HyperLink})) link_->SetUnderlined(underlined);
}

void Win32Ui::SetToolTip(int id, const std::string& text) { tips_.Set(Control(id), Text(text)); }

void Win32Ui::SetEntryToolTip(int id, int index, const std::string& text) {
  if (IsList(id)) tips_.SetEntry(Control(id), index, Text(text));
}

void Win32Ui::MarkRefused(int id, const std::string& why) {
  // Only fields that can change their text can lose the mark again.
  if (!IsKind(id, {Kind::Edit, Kind::DropDown, Kind::SortedDropDown})) return;
  HWND w = Control(id);
  // Only the first mark saves the field's tool tip, so a second reason does not overwrite the one
  // that Unmark restores.
  if (!IsMarked(id)) marks_[id] = tips_.Get(w);
  tips_.Set(w, Text(why));
  // The repaint makes the field ask for its colours again, so the reddish background appears at
  // once.
  InvalidateRect(w, nullptr, TRUE);
}

void Win32Ui::Unmark(int id) {
  auto it = marks_.find(id);
  if (it == marks_.end()) return;
  HWND w = Control(id);
  // The field's tool tip goes back to what it was before the first mark, then the repaint brings
  // back its normal colours.
  tips_.Set(w, it->second);
  marks_.erase(it);
  InvalidateRect(w, nullptr, TRUE);
}

void Win32Ui::SetChecked(int id, bool checked) {
  if (IsKind(id, {Kind::CheckBox}))
    SendMessageW(Control(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32Ui::IsChecked(int id) {
  return IsKind(id, {Kind::CheckBox}) &&
         SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool Win32Ui::IsEntryChosen(int id, int index) {
  if (!IsChoiceList(id) || index < 0 || index >= EntryCount(id)) return false;
  // LB_GETSEL is positive for a chosen entry and negative on error, which reads as not chosen.
  return SendMessageW(Control(id), LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

void Win32Ui::ChooseEntry(int id, int index, bool chosen) {
  // LB_SETSEL takes -1 for every entry: an index out of the list names none here.
  if (!IsChoiceList(id) || index < 0 || index >= EntryCount(id)) return;
  SendMessageW(Control(id), LB_SETSEL, chosen ? TRUE : FALSE, static_cast<LPARAM>(index));
}

void Win32Ui::SetBoard(int id, const std::vector<std::string>& headings,
                       const std::vector<BoardRow>& rows) {
  auto found = boards_.find(id);
  if (found == boards_.end()) return;
  Board& board = found->second;
  // The headings are made anew only when their texts change; each starts 0 wide until
  // LayOutColumns sets its width.
  if (headings != board.headingTexts) {
    while (SendMessageW(board.headings, HDM_GETITEMCOUNT, 0, 0) > 0)
      SendMessageW(board.headings, HDM_DELETEITEM, 0, 0);
    for (size_t i = 0; i < headings.size(); ++i) {
      std::wstring text = Text(headings[i]);
      HDITEMW item{};
      item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
      item.fmt = HDF_LEFT | HDF_STRING;
      item.pszText = &text[0];
      item.cxy = 0;
      SendMessageW(board.headings, HDM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    board.headingTexts = headings;
  }
  // The copy of the rows is what DrawRow paints and LayOutColumns measures.
  board.content = rows;
  // The rows anew, where the user had scrolled them.
  const HWND list = board.rows;
  const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  // Drawing is suspended while the list is emptied and refilled, and the remembered top index is
  // restored before it resumes.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const BoardRow& row : rows) {
    const std::wstring text = RowText(row);
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The row's tone rides along as the entry's item data.
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(row.tone));
  }
  if (top > 0) SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  LayOutColumns(board);
  InvalidateRect(list, nullptr, TRUE);
}

// Each column is as wide as its widest text, the heading measured in the heading font and each
// cell in the row font, plus a padding on each side; cells beyond the headings' count are ignored.
void Win32Ui::LayOutColumns(Board& board) {
  const size_t n = board.headingTexts.size();
  board.widths.assign(n, 0);
  if (n == 0) return;
  HDC dc = GetDC(board.rows);
  const int pad = Padding(FontHeight(board.rows, board.font));
  for (size_t i = 0; i < n; ++i) {
    int widest = TextWidth(dc, board.headingFont, Text(board.headingTexts[i]));
    for (const BoardRow& row : board.content)
      if (i < row.cells.size())
        widest = std::max(widest, TextWidth(dc, board.font, Text(row.cells[i])));
    board.widths[i] = widest + 2 * pad;
  }
  ReleaseDC(board.rows, dc);
  RECT client;
  GetClientRect(board.rows, &client);
  int total = 0;
  for (int width : board.widths) total += width;
  const size_t widest =
      static_cast<size_t>(std::max_element(board.widths.begin(), board.widths.end()) - board.widths.begin());
  // With a client width of 400 and widths 100, 150 and 80 (330 in all), the 150 column becomes
  // 220; at 500 in all it becomes 50, and never less than two paddings. Ties go to the first
  // widest column.
  board.widths[widest] =
      std::max(2 * pad, board.widths[widest] + static_cast<int>(client.right) - total);
  for (size_t i = 0; i < n; ++i) {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = board.widths[i];
    SendMessageW(board.headings, HDM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  InvalidateRect(board.rows, nullptr, TRUE);
}

void Win32Ui::DrawRow(const Board& board, const DRAWITEMSTRUCT& item) const {
  // Index -1 comes for an empty list; an index past the stored rows draws nothing.
  if (item.itemID == static_cast<UINT>(-1) || item.itemID >= board.content.size()) return;
  const BoardRow& row = board.content[item.itemID];
  const ToneColours colours = ColoursOf(row.tone);
  HDC dc = item.hDC;
  const HBRUSH background = CreateSolidBrush(colours.background);
  FillRect(dc, &item.rcItem, background);
  DeleteObject(background);
  // A line under each row tells two rows of one tone apart.
  RECT line = item.rcItem;
  line.top = line.bottom - 1;
  // The row's bottom pixel takes the line, over the tone's background.
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
  const HGDIOBJ old = SelectObject(dc, board.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colours.text);
  const int pad = Padding(FontHeight(board.rows, board.font));
  int left = item.rcItem.left;
  for (size_t i = 0; i < row.cells.size() && i < board.widths.size(); ++i) {
    // The text stands a padding inside each column; text too wide for its column ends in an
    // ellipsis, which happens when the widest column has given up room.
    RECT cell{left + pad, item.rcItem.top, left + board.widths[i] - pad, item.rcItem.bottom};
    std::wstring text = Text(row.cells[i]);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &cell,
              DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    left += board.widths[i];
  }
  SelectObject(dc, old);
}

void Win32Ui::ScrollToEnd(int id) {
  if (!IsKind(id, {Kind::ReadOnlyMultiEdit, Kind::Edit, Kind::ReadOnlyEdit})) return;
  HWND w = Control(id);
  const int end = GetWindowTextLengthW(w);
  // Start and end of the selection both at the text's end: the caret goes there with nothing
  // selected, and EM_SCROLLCARET brings it into view.
  SendMessageW(w, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
  SendMessageW(w, EM_SCROLLCARET, 0, 0);
}

void Win32Ui::PlaySound(Sound sound) {
  // Only Failure has a sound; any other value plays nothing.
  switch (sound) {
    case Sound::Failure:
      MessageBeep(MB_ICONHAND);
      break;
  }
}

void Win32Ui::SetVisible(int id, bool visible) {
  // SW_SHOWNA shows the control without activating it.
  if (HWND w = Control(id)) ShowWindow(w, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Ui::SetProgress(int id, int value, int maximum) {
  if (!IsKind(id, {Kind::ProgressBar})) return;
  // The range runs from 0 to maximum, set before the position so the position falls inside it.
  SendMessageW(Control(id), PBM_SETRANGE32, 0, maximum);
  SendMessageW(Control(id), PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

int Win32Ui::StartTimer(int timerId, int periodMs) {
  // Ids of 0 or less, or no dialog yet, give 0, meaning no timer; a period below
  // USER_TIMER_MINIMUM is raised to it, and success returns the caller's id.
  if (timerId <= 0 || !dialog_) return 0;
  // Starting again replaces the period.
  return SetTimer(dialog_, static_cast<UINT_PTR>(timerId),
                  static_cast<UINT>(periodMs < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : periodMs),
                  nullptr) != 0
             ? timerId
             : 0;
}

void Win32Ui::MessageBox(const std::string& text, const std::string& caption, Icon icon) {
  // A box without details.
  MessageBoxWithDetails(text, caption, icon, std::string());
}

void Win32Ui::MessageBoxWithDetails(const std::string& text, const std::string& caption, Icon icon,
                                    const std::string& details) {
  // The details are added after an empty line only when there are any.
  ShowMessageBox(dialog_, details.empty() ? text : text + "\n\n" + details, caption, BoxIcon(icon));
}

}  // namespace win32
