#include "app/UiDispatch.h"

void ThreadSafeUi::Apply(std::function<void(UiOps&)> change) {
  if (dispatcher_.OnUiThread()) {
    change(target_);
    return;
  }
  UiOps* target = &target_;
  dispatcher_.Post([target, change = std::move(change)] { change(*target); });
}

void ThreadSafeUi::SetText(int id, const std::string& text) {
  Apply([id, text](UiOps& ui) { ui.SetText(id, text); });
}
void ThreadSafeUi::Enable(int id, bool enabled) {
  Apply([id, enabled](UiOps& ui) { ui.Enable(id, enabled); });
}
void ThreadSafeUi::ResetList(int id) {
  Apply([id](UiOps& ui) { ui.ResetList(id); });
}
void ThreadSafeUi::AddEntry(int id, const std::string& text) {
  Apply([id, text](UiOps& ui) { ui.AddEntry(id, text); });
}
void ThreadSafeUi::SelectIndex(int id, int index) {
  Apply([id, index](UiOps& ui) { ui.SelectIndex(id, index); });
}
void ThreadSafeUi::SelectEntryByText(int id, const std::string& text) {
  Apply([id, text](UiOps& ui) { ui.SelectEntryByText(id, text); });
}
void ThreadSafeUi::SetLinkAddress(int id, const std::string& address) {
  Apply([id, address](UiOps& ui) { ui.SetLinkAddress(id, address); });
}
void ThreadSafeUi::SetUnderlined(int id, bool underlined) {
  Apply([id, underlined](UiOps& ui) { ui.SetUnderlined(id, underlined); });
}
void ThreadSafeUi::SetToolTip(int id, const std::string& text) {
  Apply([id, text](UiOps& ui) { ui.SetToolTip(id, text); });
}
void ThreadSafeUi::SetEntryToolTip(int id, int index, const std::string& text) {
  Apply([id, index, text](UiOps& ui) { ui.SetEntryToolTip(id, index, text); });
}
void ThreadSafeUi::MarkRefused(int id, const std::string& why) {
  Apply([id, why](UiOps& ui) { ui.MarkRefused(id, why); });
}
void ThreadSafeUi::SetVisible(int id, bool visible) {
  Apply([id, visible](UiOps& ui) { ui.SetVisible(id, visible); });
}
void ThreadSafeUi::SetProgress(int id, int value, int maximum) {
  Apply([id, value, maximum](UiOps& ui) { ui.SetProgress(id, value, maximum); });
}
void ThreadSafeUi::MessageBox(const std::string& text, const std::string& caption, Icon icon) {
  Apply([text, caption, icon](UiOps& ui) { ui.MessageBox(text, caption, icon); });
}
void ThreadSafeUi::MessageBoxWithDetails(const std::string& text, const std::string& caption,
                                         Icon icon, const std::string& details) {
  Apply([text, caption, icon, details](UiOps& ui) {
    ui.MessageBoxWithDetails(text, caption, icon, details);
  });
}

std::string ThreadSafeUi::GetText(int id) {
  return dispatcher_.OnUiThread() ? target_.GetText(id) : std::string();
}
int ThreadSafeUi::EntryCount(int id) {
  return dispatcher_.OnUiThread() ? target_.EntryCount(id) : 0;
}
std::string ThreadSafeUi::EntryText(int id, int index) {
  return dispatcher_.OnUiThread() ? target_.EntryText(id, index) : std::string();
}
int ThreadSafeUi::SelectedIndex(int id) {
  return dispatcher_.OnUiThread() ? target_.SelectedIndex(id) : -1;
}
int ThreadSafeUi::StartTimer(int timerId, int periodMs) {
  return dispatcher_.OnUiThread() ? target_.StartTimer(timerId, periodMs) : 0;
}
