#pragma once
// In-memory controls for the dialogs' logic: texts, enabled states, list entries and selections
// keyed by control number, plus a log of message boxes and of every change, in order.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/UiDispatch.h"
#include "app/UiOps.h"

class FakeUi : public UiOps {
 public:
  struct Box {
    std::string text, caption;
    Icon icon;
    std::string details;  // empty for a box without details
  };
  struct Control {
    std::string text;
    bool enabled = true;
    bool sorted = false;
    std::vector<std::string> entries;
    int selected = -1;
    std::string linkAddress;
    bool underlined = true;
    std::string toolTip;
    std::map<int, std::string> entryToolTips;
    // A refused value's mark; like the window, the fake drops it (and restores the tool tip it
    // had) when the text or the selection changes.
    bool marked = false;
    std::string toolTipBeforeMark;
    bool visible = true;
    int progress = 0, progressMaximum = 0;
    bool checked = false;
    std::vector<bool> chosen;  // a choice list's entries, in entry order
    std::vector<std::string> headings;  // a board's
    std::vector<BoardRow> rows;
    int scrolledToEnd = 0;  // how often the field was scrolled to its end
  };

  // Marks a drop-down as sorted: entries go to their sorted place.
  void SetSorted(int id) { controls_[id].sorted = true; }

  void SetText(int id, const std::string& text) override;
  std::string GetText(int id) override { return controls_[id].text; }
  void Enable(int id, bool enabled) override;
  void ResetList(int id) override;
  void AddEntry(int id, const std::string& text) override;
  int EntryCount(int id) override { return static_cast<int>(controls_[id].entries.size()); }
  std::string EntryText(int id, int index) override;
  int SelectedIndex(int id) override { return controls_[id].selected; }
  void SelectIndex(int id, int index) override;
  void SetLinkAddress(int id, const std::string& address) override;
  void SetUnderlined(int id, bool underlined) override;
  void SetToolTip(int id, const std::string& text) override { controls_[id].toolTip = text; }
  void SetEntryToolTip(int id, int index, const std::string& text) override {
    controls_[id].entryToolTips[index] = text;
  }
  void MarkRefused(int id, const std::string& why) override;
  void SetTitle(const std::string& text) override { title = text; }
  void SetVisible(int id, bool visible) override;
  void SetProgress(int id, int value, int maximum) override;
  void SetChecked(int id, bool checked) override;
  bool IsChecked(int id) override { return controls_[id].checked; }
  bool IsEntryChosen(int id, int index) override;
  void ChooseEntry(int id, int index, bool chosen) override;
  void SetBoard(int id, const std::vector<std::string>& headings,
                const std::vector<BoardRow>& rows) override;
  void ScrollToEnd(int id) override { ++controls_[id].scrolledToEnd; }
  void PlaySound(Sound sound) override {
    sounds.push_back(sound);
    log.push_back("sound");
  }
  int StartTimer(int timerId, int periodMs) override;
  // Answers with the front of chosenFiles (taken), or "" (cancelled) when it is empty.
  std::string ChooseFile(FileDialog kind, const std::string& start) override {
    fileDialogs.push_back({kind, start});
    if (chosenFiles.empty()) return {};
    std::string path = chosenFiles.front();
    chosenFiles.erase(chosenFiles.begin());
    return path;
  }
  void MessageBox(const std::string& text, const std::string& caption, Icon icon) override;
  void MessageBoxWithDetails(const std::string& text, const std::string& caption, Icon icon,
                             const std::string& details) override;

  Control& control(int id) { return controls_[id]; }
  std::vector<std::string> entries(int id) { return controls_[id].entries; }

  std::string title;  // the window's title as the logic last set it; empty until it does
  std::vector<Box> boxes;
  // Every change, as "id:what=value" in the order applied; tests use it to check sequences.
  std::vector<std::string> log;
  // Texts that each control was set to, in order.
  std::map<int, std::vector<std::string>> textHistory;
  std::map<int, int> timers;  // timer id -> period
  std::vector<Sound> sounds;  // every sound played, in order
  std::vector<std::string> chosenFiles;  // what the file dialogs answer, in turn
  std::vector<std::pair<FileDialog, std::string>> fileDialogs;  // each dialog shown, with its start

 private:
  void Unmark(Control& c);

  std::map<int, Control> controls_;
};

// A dispatcher for tests: the thread that built it is the user-interface thread; work posted
// from other threads waits in a queue until the test runs Pump() (or WaitAndPump()).
class FakeDispatcher : public UiDispatcher {
 public:
  void Post(std::function<void()> work) override;
  bool OnUiThread() const override { return std::this_thread::get_id() == uiThread_; }
  // Runs everything posted so far, in order; returns how many ran.
  int Pump();
  size_t Pending();

 private:
  std::thread::id uiThread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};
