/*
 * Implements the in-memory controls and the test dispatcher. Each call updates the Control stored
 * under its number, which the map creates on first use, and most calls append an "id:what" line to
 * log so tests can check order. A mark set by MarkRefused is dropped when the text or selection
 * actually changes, and the tool tip from before the mark comes back. FakeDispatcher queues posted
 * work under a mutex and runs it on the calling thread in Pump.
 */
#include "tests/support/FakeUi.h"

#include <algorithm>

// Restores the tool tip saved on the first mark; a control that is not marked keeps its current
// tip.
void FakeUi::Unmark(Control& c) {
  if (!c.marked) return;
  c.marked = false;
  c.toolTip = c.toolTipBeforeMark;
}

void FakeUi::SetText(int id, const std::string& text) {
  // Setting the same text again keeps the mark, like a window that sees no change, but textHistory
  // and log still record the call.
  if (controls_[id].text != text) Unmark(controls_[id]);
  controls_[id].text = text;
  textHistory[id].push_back(text);
  log.push_back(std::to_string(id) + ":text=" + text);
}

void FakeUi::Enable(int id, bool enabled) {
  controls_[id].enabled = enabled;
  log.push_back(std::to_string(id) + (enabled ? ":enable" : ":disable"));
}

void FakeUi::ResetList(int id) {
  // Only a list that has a selection loses its mark, since clearing it changes the selection.
  if (controls_[id].selected >= 0) Unmark(controls_[id]);
  controls_[id].entries.clear();
  controls_[id].chosen.clear();
  controls_[id].selected = -1;
  log.push_back(std::to_string(id) + ":reset");
}

void FakeUi::AddEntry(int id, const std::string& text) {
  Control& c = controls_[id];
  // Pads chosen up to the length of entries first, so both vectors stay index-aligned before the
  // insert.
  c.chosen.resize(c.entries.size(), false);
  // A new entry is not chosen.
  if (c.sorted) {
    // upper_bound places a new entry after equal ones and compares as strings, so "10" goes before
    // "7". The chosen flag goes in at the same index before entries is changed, because that
    // insert invalidates at.
    auto at = std::upper_bound(c.entries.begin(), c.entries.end(), text);
    c.chosen.insert(c.chosen.begin() + (at - c.entries.begin()), false);
    c.entries.insert(at, text);
  } else {
    c.entries.push_back(text);
    c.chosen.push_back(false);
  }
  log.push_back(std::to_string(id) + ":add=" + text);
}

std::string FakeUi::EntryText(int id, int index) {
  const Control& c = controls_[id];
  if (index < 0 || index >= static_cast<int>(c.entries.size())) return {};
  return c.entries[index];
}

void FakeUi::SelectIndex(int id, int index) {
  Control& c = controls_[id];
  // An index out of range clears the selection to -1, and the log line then carries an empty
  // value.
  const int selected = (index >= 0 && index < static_cast<int>(c.entries.size())) ? index : -1;
  if (selected != c.selected) Unmark(c);
  c.selected = selected;
  log.push_back(std::to_string(id) + ":select=" + (c.selected < 0 ? "" : c.entries[c.selected]));
}

void FakeUi::SetChecked(int id, bool checked) {
  controls_[id].checked = checked;
  log.push_back(std::to_string(id) + (checked ? ":check" : ":uncheck"));
}

bool FakeUi::IsEntryChosen(int id, int index) {
  const Control& c = controls_[id];
  return index >= 0 && index < static_cast<int>(c.chosen.size()) && c.chosen[index];
}

void FakeUi::ChooseEntry(int id, int index, bool chosen) {
  Control& c = controls_[id];
  // An index out of range is ignored without a log line.
  if (index < 0 || index >= static_cast<int>(c.chosen.size())) return;
  c.chosen[index] = chosen;
  log.push_back(std::to_string(id) + (chosen ? ":choose=" : ":unchoose=") + c.entries[index]);
}

void FakeUi::SetBoard(int id, const std::vector<std::string>& headings,
                      const std::vector<BoardRow>& rows) {
  controls_[id].headings = headings;
  controls_[id].rows = rows;
  log.push_back(std::to_string(id) + ":board");
}

void FakeUi::SetLinkAddress(int id, const std::string& address) {
  controls_[id].linkAddress = address;
  log.push_back(std::to_string(id) + ":link=" + address);
}

void FakeUi::SetUnderlined(int id, bool underlined) {
  controls_[id].underlined = underlined;
  log.push_back(std::to_string(id) + (underlined ? ":underline" : ":no-underline"));
}

void FakeUi::MarkRefused(int id, const std::string& why) {
  Control& c = controls_[id];
  // The tip is saved only on the first mark, so marking twice still restores the tip from before
  // both marks.
  if (!c.marked) c.toolTipBeforeMark = c.toolTip;
  c.marked = true;
  c.toolTip = why;
  log.push_back(std::to_string(id) + ":mark");
}

void FakeUi::SetVisible(int id, bool visible) {
  controls_[id].visible = visible;
  log.push_back(std::to_string(id) + (visible ? ":show" : ":hide"));
}

void FakeUi::SetProgress(int id, int value, int maximum) {
  controls_[id].progress = value;
  controls_[id].progressMaximum = maximum;
  log.push_back(std::to_string(id) + ":progress=" + std::to_string(value) + "/" +
                std::to_string(maximum));
}

// Records the period and returns the id as the handle; no timer ever fires.
int FakeUi::StartTimer(int timerId, int periodMs) {
  timers[timerId] = periodMs;
  return timerId;
}

// A plain box is stored as a box with empty details.
void FakeUi::MessageBox(const std::string& text, const std::string& caption, Icon icon) {
  MessageBoxWithDetails(text, caption, icon, std::string());
}

void FakeUi::MessageBoxWithDetails(const std::string& text, const std::string& caption, Icon icon,
                                   const std::string& details) {
  boxes.push_back({text, caption, icon, details});
  log.push_back("box=" + text);
}

void FakeDispatcher::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(work));
}

size_t FakeDispatcher::Pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

// Takes one item at a time under the lock and runs it unlocked. Work may therefore post more work,
// which this same call runs before it returns, and the count includes it.
int FakeDispatcher::Pump() {
  int ran = 0;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) return ran;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
    ++ran;
  }
}
