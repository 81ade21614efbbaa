#pragma once
// The user-interface operations over the widgets of one window built from its layout table.
// Every call runs on the user-interface thread; a control number that the window lacks, or an
// operation that its kind does not have, does nothing and reads as empty.
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>

#include "app/UiOps.h"
#include "ui/DialogBuilder.h"

class QWidget;

namespace ui {

class QtUi : public UiOps {
 public:
  // window owns the controls and the message boxes; built holds the controls. The QtUi must not
  // outlive the window.
  QtUi(QWidget* window, const BuiltDialog& built);
  ~QtUi() override;
  QtUi(const QtUi&) = delete;
  QtUi& operator=(const QtUi&) = delete;

  // Receives the ticks of the timers started by StartTimer, with the timer's id.
  void SetTickHandler(std::function<void(int)> tick) { tick_ = std::move(tick); }
  // What ChooseFile answers instead of a file dialog (the tests' seam); none: the dialog.
  using FileChooser = std::function<std::string(FileDialog, const std::string&)>;
  void SetFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
  // What PlaySound does instead of the system's sound (the tests' seam); none: the sound.
  using SoundPlayer = std::function<void(Sound)>;
  void SetSoundPlayer(SoundPlayer player) { soundPlayer_ = std::move(player); }

  void SetText(int id, const std::string& text) override;
  std::string GetText(int id) override;
  void Enable(int id, bool enabled) override;
  // The list operations work on drop-down lists and on choice lists (a list of entries with
  // check boxes, whose current entry is its selected one). The program's changes to a choice
  // list send no signal: its itemChanged tells only the user's.
  void ResetList(int id) override;
  void AddEntry(int id, const std::string& text) override;
  int EntryCount(int id) override;
  std::string EntryText(int id, int index) override;
  int SelectedIndex(int id) override;
  void SelectIndex(int id, int index) override;
  void SetChecked(int id, bool checked) override;
  bool IsChecked(int id) override;
  bool IsEntryChosen(int id, int index) override;
  void ChooseEntry(int id, int index, bool chosen) override;
  void SetBoard(int id, const std::vector<std::string>& headings,
                const std::vector<BoardRow>& rows) override;
  void ScrollToEnd(int id) override;
  // QApplication::beep(): the desktop's alert sound.
  void PlaySound(Sound sound) override;
  // A widget that offers the invokable methods SetLinkAddress(QString) and SetUnderlined(bool)
  // (the hyperlink label) gets these calls; any other keeps the address as its tool tip and
  // switches the underline of its own font.
  void SetLinkAddress(int id, const std::string& address) override;
  void SetUnderlined(int id, bool underlined) override;
  void SetToolTip(int id, const std::string& text) override;
  // The tip shows while the pointer rests on that entry of the opened list.
  void SetEntryToolTip(int id, int index, const std::string& text) override;
  // An edit field or a drop-down list: a reddish background and the tool tip, both gone at the
  // field's next change of text or selection. The widget's property "refused" tells whether it
  // is marked.
  void MarkRefused(int id, const std::string& why) override;
  void SetTitle(const std::string& text) override;
  void SetVisible(int id, bool visible) override;
  void SetProgress(int id, int value, int maximum) override;
  int StartTimer(int timerId, int periodMs) override;
  // QFileDialog, in the window's language, on the settings files (*.ini) or all files; a file
  // saved without a suffix gets ".ini" (ui/QtFileDialogs.cpp).
  std::string ChooseFile(FileDialog kind, const std::string& start) override;
  // An empty caption is the application's name (QCoreApplication::applicationName).
  void MessageBox(const std::string& text, const std::string& caption, Icon icon) override;
  // The details stand behind the box's button that unfolds them.
  void MessageBoxWithDetails(const std::string& text, const std::string& caption, Icon icon,
                             const std::string& details) override;

 private:
  QWidget* Control(int id) const;
  template <typename T>
  T* As(int id) const;
  bool IsSorted(int id) const;
  void Unmark(int id);

  // What a marked field looked like before, and the connection that unmarks it.
  struct Mark {
    QPalette palette;
    QString toolTip;
    QMetaObject::Connection changed;
  };

  QWidget* window_;
  std::map<int, QPointer<QWidget>> controls_;
  std::map<int, res::Kind> kinds_;
  std::map<int, QTimer*> timers_;
  std::map<int, Mark> marks_;
  std::function<void(int)> tick_;
  FileChooser fileChooser_;
  SoundPlayer soundPlayer_;
  int focusBack_ = 0;  // the control that had the focus when it was disabled
};

}  // namespace ui
