#pragma once
// A dialog built at run time from its layout table: an in-memory template that Windows turns
// into the dialog and its controls, with the controls behind a Win32Ui.
#include "win32/Win32Api.h"

#include <vector>

#include "res/Layout.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32Ui.h"

namespace win32 {

class Dialog {
 public:
  // desktop opens the hyperlink label's address; none means this system's. style is the
  // template's (a fixed size by default).
  explicit Dialog(const res::DialogDef& def, Desktop* desktop = nullptr,
                  DWORD style = kDialogStyle);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  Win32Ui& ui() { return ui_; }
  // The dialog's window while it exists, else nullptr.
  HWND hwnd() const { return hwnd_; }
  HWND control(int id) const { return ui_.Control(id); }
  const res::DialogDef& def() const { return def_; }

 protected:
  // Builds the dialog without showing it, owned by owner (none: a window of its own in the task
  // bar); OnInit runs before this returns. nullptr when Windows could not build it.
  HWND CreateModeless(HWND owner);
  // Runs the dialog modally over owner until it ends; the value it ended with, or -1.
  INT_PTR RunModal(HWND owner);
  // Places the dialog in the middle of owner, or of the screen's work area for none.
  void CentreOver(HWND owner);

  // Enter and Escape bound for the dialog or its controls, outside an opened drop-down list
  // (which closes with them): Enter presses the button of the focused control's group
  // (res::EnterButton), Escape nothing. True when the message was such a key, and is handled.
  bool HandleEnterOrEscape(const MSG& message);
  // A field or list that takes the focus makes its group's button the default one, which Enter
  // presses (EN_SETFOCUS, CBN_SETFOCUS, LBN_SETFOCUS). True when code was such a notification.
  bool FollowFocus(int id, int code);

  // Once the controls exist, before the dialog is first shown.
  virtual void OnInit() {}
  // A button's click or a menu command (WM_COMMAND with code 0), or another notification.
  virtual void OnCommand(int id, int code) { (void)id; (void)code; }
  // Any message before the controls' own handling; true when answered, with result the value
  // of the dialog procedure.
  virtual bool OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result);

 private:
  static INT_PTR CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  // The number of the control that window is or lies in; 0 for none.
  int ControlOf(HWND window) const;

  const res::DialogDef& def_;
  std::vector<WORD> template_;
  Win32Ui ui_;
  HWND hwnd_ = nullptr;
};

}  // namespace win32
