#pragma once
#include <functional>
#include <string>

#include "app/UiOps.h"

// Runs work on the user-interface thread, in the order in which it was posted.
class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;
  virtual void Post(std::function<void()> work) = 0;
  virtual bool OnUiThread() const = 0;
};

// The dialog's view of its controls from any thread. On the user-interface thread every call goes
// straight to the controls. From another thread, every change is posted and applied later on the
// user-interface thread, in the order made; that thread never waits for it. Reading a control is
// only allowed on the user-interface thread: elsewhere the getters return empty values.
class ThreadSafeUi : public UiOps {
 public:
  ThreadSafeUi(UiOps& target, UiDispatcher& dispatcher) : target_(target), dispatcher_(dispatcher) {}

  void SetText(int id, const std::string& text) override;
  std::string GetText(int id) override;
  void Enable(int id, bool enabled) override;
  void ResetList(int id) override;
  void AddEntry(int id, const std::string& text) override;
  int EntryCount(int id) override;
  std::string EntryText(int id, int index) override;
  int SelectedIndex(int id) override;
  void SelectIndex(int id, int index) override;
  void SelectEntryByText(int id, const std::string& text) override;
  void SetLinkAddress(int id, const std::string& address) override;
  void SetUnderlined(int id, bool underlined) override;
  void SetToolTip(int id, const std::string& text) override;
  void SetEntryToolTip(int id, int index, const std::string& text) override;
  void MarkRefused(int id, const std::string& why) override;
  void SetVisible(int id, bool visible) override;
  void SetProgress(int id, int value, int maximum) override;
  int StartTimer(int timerId, int periodMs) override;
  void MessageBox(const std::string& text, const std::string& caption, Icon icon) override;
  void MessageBoxWithDetails(const std::string& text, const std::string& caption, Icon icon,
                             const std::string& details) override;

 private:
  // Runs the change now on the user-interface thread, else posts it.
  void Apply(std::function<void(UiOps&)> change);

  UiOps& target_;
  UiDispatcher& dispatcher_;
};
