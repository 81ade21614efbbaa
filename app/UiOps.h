#pragma once
#include <string>
#include <vector>

// The user-interface operations through which the dialogs' logic reaches their controls. A
// control is named by its number (res/Resource.h). Texts are UTF-8; conversion from and to the
// files' code page happens in the logic, where file bytes meet controls.
//
// Implemented by the Qt windows and by an in-memory fake in the tests.
class UiOps {
 public:
  enum class Icon { None, Error, Exclamation };

  virtual ~UiOps() = default;

  virtual void SetText(int id, const std::string& text) = 0;
  virtual std::string GetText(int id) = 0;
  // Disabling the control that has the keyboard focus leaves the focus with the window, not with
  // the next control (where Space or an arrow key would change a setting while the buttons are
  // locked for an exchange); enabling it again gives it the focus back, unless the user has put
  // the focus on another control meanwhile.
  virtual void Enable(int id, bool enabled) = 0;

  // Drop-down lists.
  virtual void ResetList(int id) = 0;
  // Appends at the end; a sorted list puts the entry in its sorted place.
  virtual void AddEntry(int id, const std::string& text) = 0;
  virtual int EntryCount(int id) = 0;
  virtual std::string EntryText(int id, int index) = 0;
  // Index of the selected entry, or -1 when none.
  virtual int SelectedIndex(int id) = 0;
  // Selects entry index; -1 clears the selection.
  virtual void SelectIndex(int id, int index) = 0;

  // Selects an entry by its text: the first entry, looking at the second entry to the last and
  // then at the first, whose text begins with the given text, letters compared without regard to
  // case. When none does, the first entry is selected; an empty list keeps no selection.
  // An empty text names no entry, so it selects the first entry.
  virtual void SelectEntryByText(int id, const std::string& text);

  // Text of the selected entry; empty when nothing is selected.
  std::string SelectedText(int id);

  // The hyperlink label: its link target and the underline of its font.
  virtual void SetLinkAddress(int id, const std::string& address) = 0;
  virtual void SetUnderlined(int id, bool underlined) = 0;

  // Tool tips: on a control, and on one entry of a drop-down. They explain, they never decide.
  virtual void SetToolTip(int id, const std::string& text) { (void)id; (void)text; }
  virtual void SetEntryToolTip(int id, int index, const std::string& text) {
    (void)id; (void)index; (void)text;
  }
  // Marks a field whose value was refused and makes why its tool tip. The mark and the tip go
  // as soon as the field's text changes, whether the user types or the program sets it: the
  // logic never learns of such a change.
  virtual void MarkRefused(int id, const std::string& why) { (void)id; (void)why; }

  // Check boxes.
  virtual void SetChecked(int id, bool checked) { (void)id; (void)checked; }
  virtual bool IsChecked(int id) { (void)id; return false; }

  // A list of which the user chooses any number of entries (res::Kind::ChoiceList): its entries
  // come through ResetList and AddEntry, as a drop-down's do; a new entry is not chosen.
  virtual bool IsEntryChosen(int id, int index) { (void)id; (void)index; return false; }
  virtual void ChooseEntry(int id, int index, bool chosen) { (void)id; (void)index; (void)chosen; }

  // A board (res::Kind::Board): one large row a line, readable from a step away, each row
  // coloured by its tone, under a row of headings; the rows replace the board's rows.
  struct BoardRow {
    enum class Tone {
      Idle,     // nothing to see: waiting, stopped (the window's own colours)
      Busy,     // work goes on (yellow)
      Pass,     // done and good (green)
      Fail,     // failed: the operator acts (red)
      Problem,  // cannot work: not there, not usable (grey)
    };
    Tone tone = Tone::Idle;
    std::vector<std::string> cells;  // as many as the headings
  };
  virtual void SetBoard(int id, const std::vector<std::string>& headings,
                        const std::vector<BoardRow>& rows) {
    (void)id; (void)headings; (void)rows;
  }

  // A multi-line field shows its end (after its text was set with new lines at the end).
  virtual void ScrollToEnd(int id) { (void)id; }

  // The system's sounds: Failure is its alert (error) sound.
  enum class Sound { Failure };
  virtual void PlaySound(Sound sound) { (void)sound; }

  // The window's title.
  virtual void SetTitle(const std::string& text) { (void)text; }

  // Shows or hides a control.
  virtual void SetVisible(int id, bool visible) { (void)id; (void)visible; }
  // A progress bar: value steps of maximum done.
  virtual void SetProgress(int id, int value, int maximum) {
    (void)id; (void)value; (void)maximum;
  }

  // The platform's own file dialog for a module's settings file (*.ini): to open one that exists,
  // or to save into one (replacing a file asks the user first). start is the file or folder it
  // opens on. The chosen path (UTF-8), or empty when the user cancelled. A user interface
  // without such dialogs chooses nothing.
  enum class FileDialog { OpenSettings, SaveSettings };
  virtual std::string ChooseFile(FileDialog kind, const std::string& start) {
    (void)kind;
    (void)start;
    return {};
  }

  // Starts the window's periodic timer; its ticks reach the dialog's clock handler on the
  // user-interface thread. Returns the timer id, 0 on failure.
  virtual int StartTimer(int timerId, int periodMs) = 0;

  // A modal message box owned by the window, with an OK button. An empty caption stands for the
  // application's name.
  virtual void MessageBox(const std::string& text, const std::string& caption, Icon icon) = 0;
  // The same box with a detailed text that the user may unfold, such as the file and the
  // system's reason behind a failed save. A user interface without room for it shows the box.
  virtual void MessageBoxWithDetails(const std::string& text, const std::string& caption,
                                     Icon icon, const std::string& details) {
    (void)details;
    MessageBox(text, caption, icon);
  }
};

// Index of the entry that SelectEntryByText picks among the given texts, or -1 for an empty list.
template <typename Texts>
int FindEntryByText(const Texts& entries, const std::string& text);

// Case-insensitive (ASCII letters) test that text begins with prefix.
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

template <typename Texts>
int FindEntryByText(const Texts& entries, const std::string& text) {
  const int n = static_cast<int>(entries.size());
  if (n == 0) return -1;
  if (text.empty()) return 0;
  for (int k = 1; k <= n; ++k) {
    const int i = k % n;  // 1, 2, ..., n-1, then 0
    if (StartsWithNoCase(entries[i], text)) return i;
  }
  return 0;
}
