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

// The colours of a board's row of each tone: its background and its text.
struct ToneColours {
  COLORREF background;
  COLORREF text;
};
ToneColours ColoursOf(UiOps::BoardRow::Tone tone);

class Win32Ui : public UiOps {
 public:
  // desktop opens the hyperlink label's address; none means this system's.
  explicit Win32Ui(Desktop* desktop = nullptr);
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  // Takes over the controls of a dialog made from def's template, when it handles
  // WM_INITDIALOG: the window's icons and the icon control's, fixed captions widened to their
  // text, the hyperlink label, the tool tips, a board's headings and large font.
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

  // Moves a control to r (client coordinates of the dialog); a board's headings take the top of
  // r, its rows the rest.
  void Place(int id, const RECT& r);
  // The headings of a board (a header control above its rows), or nullptr.
  HWND BoardHeadings(int id) const;

  // The dialog's messages that its controls need answered: the colours of a marked field and
  // of the hyperlink label, changes of text and selection (which take a mark away), the ticks of
  // its timers, the drawing of a board's rows. True when the message is answered; result is then the dialog procedure's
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
  // A check box: BM_SETCHECK and BM_GETCHECK.
  void SetChecked(int id, bool checked) override;
  bool IsChecked(int id) override;
  // A choice list: its entries' selection states (LB_SETSEL, LB_GETSEL).
  bool IsEntryChosen(int id, int index) override;
  void ChooseEntry(int id, int index, bool chosen) override;
  // A board: the rows, one list box entry each (the cells joined by tabs, the tone its item
  // data), drawn in the board's font and the tone's colours; the columns as wide as their
  // widest text, the widest column taking what room is left or giving up what is missing.
  void SetBoard(int id, const std::vector<std::string>& headings,
                const std::vector<BoardRow>& rows) override;
  // A multi-line field: the caret to the end of its text, and the end in sight.
  void ScrollToEnd(int id) override;
  // The system's error sound (MessageBeep).
  void PlaySound(Sound sound) override;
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
  bool IsChoiceList(int id) const { return IsKind(id, {res::Kind::ChoiceList}); }

  struct Board {
    HWND rows = nullptr;
    HWND headings = nullptr;
    HFONT font = nullptr;         // the rows' font: the dialog's, bold and twice as high
    HFONT headingFont = nullptr;  // the dialog's, bold
    std::vector<std::string> headingTexts;
    std::vector<BoardRow> content;
    std::vector<int> widths;  // of the columns, in pixels
  };
  void AttachBoard(int id, HWND rows);
  void LayOutColumns(Board& board);
  void DrawRow(const Board& board, const DRAWITEMSTRUCT& item) const;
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
  std::map<int, Board> boards_;
};

}  // namespace win32
