#pragma once
// The user-interface operations over the standard controls of one dialog built from its layout
// table (win32/DialogTemplate.h). Every call runs on the dialog's thread; a control number that
// the dialog lacks, or an operation that its kind does not have, does nothing and reads as
// empty.
#include "win32/Win32Api.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/UiOps.h"
#include "res/Layout.h"
#include "win32/ToolTips.h"

namespace win32 {

class LinkLabel;

class Win32Ui : public UiOps {
 public:
  // desktop opens the hyperlink label's address; none means this system's.
  explicit Win32Ui(Desktop* desktop = nullptr);
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  // Takes over the controls of a dialog made from def's template, when it handles
  // WM_INITDIALOG: the window's icons and the icon control's, fixed captions widened to their
  // text, the hyperlink label, the tool tips.
  void Attach(HWND dialog, const res::DialogDef& def);

  HWND window() const { return dialog_; }
  // The control of this number, or nullptr.
  HWND Control(int id) const;
  // Every control of the layout, in the layout's order.
  const std::vector<HWND>& windows() const { return windows_; }
  HWND toolTips() const { return tips_.window(); }
  LinkLabel* link() const { return link_.get(); }

  // Receives the ticks of the timers started by StartTimer, with the timer's id.
  void SetTickHandler(std::function<void(int)> tick) { tick_ = std::move(tick); }
  // What ChooseFile answers instead of a file dialog (the tests' seam); none: the dialog.
  using FileChooser = std::function<std::string(FileDialog, const std::string&)>;
  void SetFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }

  // The dialog's messages that its controls need answered: the colours of a marked field and
  // of the hyperlink label, changes of text and selection (which take a mark away), the ticks of
  // its timers. True when the message is answered; result is then the dialog procedure's
  // return value.
  bool HandleMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result);

  void SetText(int id, const std::string& text) override;
  std::string GetText(int id) override;
  void Enable(int id, bool enabled) override;
  void ResetList(int id) override;
  void AddEntry(int id, const std::string& text) override;
  int EntryCount(int id) override;
  std::string EntryText(int id, int index) override;
  int SelectedIndex(int id) override;
  void SelectIndex(int id, int index) override;
  // The hyperlink label's address and underline; other controls have neither.
  void SetLinkAddress(int id, const std::string& address) override;
  void SetUnderlined(int id, bool underlined) override;
  void SetToolTip(int id, const std::string& text) override;
  void SetEntryToolTip(int id, int index, const std::string& text) override;
  // An edit field or a drop-down list: a reddish background (through its colour request) and
  // the tool tip, both gone at the field's next change of text or selection.
  void MarkRefused(int id, const std::string& why) override;
  bool IsMarked(int id) const { return marks_.count(id) != 0; }
  void SetTitle(const std::string& text) override;
  void SetVisible(int id, bool visible) override;
  void SetProgress(int id, int value, int maximum) override;
  int StartTimer(int timerId, int periodMs) override;
  // GetOpenFileNameW or GetSaveFileNameW, in the window's language, on the settings files
  // (*.ini) or all files; a name saved without a suffix gets ".ini" (win32/FileDialogs.cpp).
  std::string ChooseFile(FileDialog kind, const std::string& start) override;
  // An empty caption is the program's name.
  void MessageBox(const std::string& text, const std::string& caption, Icon icon) override;
  // The details follow the text in the box, after an empty line.
  void MessageBoxWithDetails(const std::string& text, const std::string& caption, Icon icon,
                             const std::string& details) override;

 private:
  bool IsKind(int id, std::initializer_list<res::Kind> kinds) const;
  bool IsList(int id) const;
  void Unmark(int id);
  void WidenCaption(HWND caption);
  // Gives the control the Chinese font while its text needs one and the dialog's font lacks it
  // (an English dialog), and the dialog's font back when the text no longer needs it.
  void FitFont(HWND control, const std::wstring& text);
  // Makes the Chinese font anew from the dialog's font (after a change of DPI) for the controls
  // that have it.
  void RefitFonts();

  Desktop* desktop_;
  HWND dialog_ = nullptr;
  std::vector<HWND> windows_;
  std::map<int, HWND> controls_;
  std::map<int, res::Kind> kinds_;
  std::map<int, std::wstring> marks_;  // marked field -> its tool tip before the mark
  ToolTips tips_;
  std::unique_ptr<LinkLabel> link_;
  HBRUSH refusedBrush_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  std::function<void(int)> tick_;
  FileChooser fileChooser_;
  int focusBack_ = 0;  // the control that had the focus when it was disabled
  HFONT cjkFont_ = nullptr;    // CjkFontLike the dialog's font, made when first needed
  std::set<HWND> cjkControls_;  // the controls that show it
};

}  // namespace win32
