#pragma once
// The hyperlink label on a static control: its text in the link colour (the visited colour after
// a successful open, the highlight colour while the pointer is over it), a hand cursor, its
// address as its tool tip, and a click that opens the address in the default browser. A failed
// open beeps and explains itself in a message box. The rules are the Qt label's
// (app/HyperLinkRules.h).
#include "win32/Win32Api.h"

#include <memory>
#include <string>

#include "app/Desktop.h"

namespace win32 {

class ToolTips;

class LinkLabel {
 public:
  // label is the static control (SS_NOTIFY); desktop opens addresses and beeps (none: this
  // system's); tips shows the address.
  LinkLabel(HWND label, Desktop* desktop, ToolTips& tips);
  ~LinkLabel();
  LinkLabel(const LinkLabel&) = delete;
  LinkLabel& operator=(const LinkLabel&) = delete;

  // Makes the label a link once its text and place are set: an empty address becomes the
  // label's text (and an empty text the address), the font takes the underline, the label is
  // fitted to its text, and the tool tip shows the address.
  void Attach();

  // The address opened by a click; the label is refitted to its text and the tip shows the
  // address. The label's text stays.
  void SetAddress(const std::string& address);
  HWND window() const { return label_; }
  const std::wstring& address() const { return address_; }
  void SetUnderlined(bool underlined);
  bool underlined() const { return underlined_; }
  bool visited() const { return visited_; }
  bool hovering() const { return hover_; }

  // The colour in which the text is drawn now (0x00BBGGRR).
  COLORREF TextColor() const;
  // The label's colour request (WM_CTLCOLORSTATIC): its text colour over the dialog's
  // background.
  HBRUSH OnColor(HDC dc) const;

  // The click: open the address, then mark the label visited, or beep and explain, naming the
  // address.
  void OnClicked();

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  Desktop& desktop();
  void OnOpened(int result, const std::string& address, const std::string& reason);
  void ApplyFont();
  void FitToText();
  void Hover(bool on);
  void Redraw();

  HWND label_;
  Desktop* desktop_;
  std::unique_ptr<Desktop> ownDesktop_;
  ToolTips& tips_;
  std::wstring address_;
  HFONT font_ = nullptr;
  bool underlined_ = true;
  bool hover_ = false;
  bool visited_ = false;
  bool attached_ = false;
};

}  // namespace win32
