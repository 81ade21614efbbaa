#include "win32/LinkLabel.h"

#include <commctrl.h>

#include "app/HyperLinkRules.h"
#include "win32/Controls.h"
#include "win32/MessageBoxes.h"
#include "win32/Texts.h"
#include "win32/ToolTips.h"
#include "win32/Win32Desktop.h"

namespace win32 {
namespace {

constexpr UINT_PTR kSubclassId = 1;
// Sent to the controls once Windows has scaled their dialog for another monitor's DPI (Windows 10
// 1703 and later; the headers name it only for those).
constexpr UINT kDpiChangedAfterParent = 0x02E3;

}  // namespace

LinkLabel::LinkLabel(HWND label, Desktop* desktop, ToolTips& tips)
    : label_(label), desktop_(desktop), tips_(tips) {}

LinkLabel::~LinkLabel() {
  if (attached_ && IsWindow(label_)) RemoveWindowSubclass(label_, Proc, kSubclassId);
  if (font_) DeleteObject(font_);
}

Desktop& LinkLabel::desktop() {
  if (desktop_ == nullptr) {
    ownDesktop_ = std::make_unique<Win32Desktop>();
    desktop_ = ownDesktop_.get();
  }
  return *desktop_;
}

void LinkLabel::Attach() {
  if (attached_) return;
  attached_ = true;
  SetWindowSubclass(label_, Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  const std::wstring text = WindowText(label_);
  if (address_.empty()) address_ = text;
  if (text.empty()) SetWindowTextW(label_, address_.c_str());
  ApplyFont();
  FitToText();
  tips_.Set(label_, address_);
}

void LinkLabel::SetAddress(const std::string& address) {
  address_ = Text(address);
  if (!attached_) return;
  FitToText();
  tips_.Set(label_, address_);
}

void LinkLabel::SetUnderlined(bool underlined) {
  underlined_ = underlined;
  if (attached_) ApplyFont();
}

void LinkLabel::ApplyFont() {
  // The label's own font: the dialog's, with or without the underline.
  HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(GetParent(label_), WM_GETFONT, 0, 0));
  LOGFONTW description{};
  if (!dialogFont || !GetObjectW(dialogFont, sizeof description, &description)) return;
  description.lfUnderline = underlined_ ? TRUE : FALSE;
  HFONT font = CreateFontIndirectW(&description);
  if (!font) return;
  SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (font_) DeleteObject(font_);
  font_ = font;
}

void LinkLabel::FitToText() {
  const SIZE size = TextExtent(label_, font_);
  RECT r;
  GetWindowRect(label_, &r);
  MapWindowPoints(nullptr, GetParent(label_), reinterpret_cast<POINT*>(&r), 2);
  const LONG style = GetWindowLongW(label_, GWL_STYLE);
  const DWORD align = static_cast<DWORD>(style) & SS_TYPEMASK;
  const hyperlink::Box fitted = hyperlink::FitBox(
      hyperlink::Box{r.left, r.top, r.right - r.left, r.bottom - r.top}, size.cx, size.cy,
      align == SS_CENTER, align == SS_RIGHT, (style & SS_CENTERIMAGE) != 0);
  SetWindowPos(label_, nullptr, fitted.x, fitted.y, fitted.width, fitted.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

COLORREF LinkLabel::TextColor() const {
  return hyperlink::TextColor(hover_, visited_, hyperlink::kLinkColor, hyperlink::kVisitedColor,
                              GetSysColor(COLOR_HIGHLIGHT));
}

HBRUSH LinkLabel::OnColor(HDC dc) const {
  SetTextColor(dc, TextColor());
  SetBkMode(dc, TRANSPARENT);
  return GetSysColorBrush(COLOR_BTNFACE);
}

void LinkLabel::Redraw() {
  RedrawWindow(label_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void LinkLabel::Hover(bool on) {
  if (hover_ == on) return;
  hover_ = on;
  // While hovering the label holds the mouse, so that it learns when the pointer leaves.
  if (on) SetCapture(label_);
  else if (GetCapture() == label_) ReleaseCapture();
  Redraw();
}

void LinkLabel::OnClicked() {
  std::string url;
  const std::string address = FromControl(address_);
  if (!hyperlink::ToWebAddress(address, url)) {
    OnOpened(Desktop::kRefused, address, std::string());
    return;
  }
  // The shell answers before it returns, while the label is there.
  desktop().OpenUrl(url, [this, url](int result, const std::string& reason) {
    OnOpened(result, url, reason);
  });
}

void LinkLabel::OnOpened(int result, const std::string& address, const std::string& reason) {
  visited_ = Desktop::Succeeded(result);
  if (visited_) {
    Redraw();
    return;
  }
  // A failed open clears the visited mark; the colour follows with the next repaint.
  desktop().Beep();
  ShowMessageBox(GetParent(label_), hyperlink::OpenErrorMessage(result, address, reason), "",
                 MB_ICONEXCLAMATION);
}

LRESULT CALLBACK LinkLabel::Proc(HWND w, UINT message, WPARAM wp, LPARAM lp, UINT_PTR,
                                 DWORD_PTR self) {
  auto* link = reinterpret_cast<LinkLabel*>(self);
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    case WM_MOUSEMOVE: {
      RECT client;
      GetClientRect(w, &client);
      const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // Once hovering, the label keeps the hover colour until the pointer leaves its rectangle.
      link->Hover(PtInRect(&client, p) != FALSE);
      break;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != w && link->hover_) {
        link->hover_ = false;
        link->Redraw();
      }
      break;
    case kDpiChangedAfterParent:
      // The dialog's font was made anew for the new size: the label's own follows it.
      link->ApplyFont();
      link->FitToText();
      break;
    case WM_LBUTTONUP: {
      RECT client;
      GetClientRect(w, &client);
      const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (PtInRect(&client, p)) link->OnClicked();
      break;
    }
    default:
      break;
  }
  return DefSubclassProc(w, message, wp, lp);
}

}  // namespace win32
