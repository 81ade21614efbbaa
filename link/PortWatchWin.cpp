#include "link/PortWatchWin.h"

std::unique_ptr<PortWatch> SystemPortWatch() { return std::make_unique<PortWatchWin>(); }

PortWatchWin::PortWatchWin(HKEY root, const std::wstring& path) {
  event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event_ == nullptr) {
    why_ = "CreateEvent failed";
    return;
  }
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_NOTIFY, &key_) != ERROR_SUCCESS) {
    key_ = nullptr;
    const size_t slash = path.rfind(L'\\');
    const std::wstring above = slash == std::wstring::npos ? L"" : path.substr(0, slash);
    if (RegOpenKeyExW(root, above.c_str(), 0, KEY_NOTIFY, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
      why_ = "the registry key of the COM ports cannot be opened";
      return;
    }
    subtree_ = true;
  }
  if (!Arm()) why_ = "the registry refuses change notifications";
}

PortWatchWin::~PortWatchWin() {
  if (key_ != nullptr) RegCloseKey(key_);  // ends the notification
  if (event_ != nullptr) CloseHandle(event_);
}

// A notification is good for one change: it is asked for again after each.
bool PortWatchWin::Arm() {
  const DWORD filter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
  return RegNotifyChangeKeyValue(key_, subtree_ ? TRUE : FALSE, filter, event_, TRUE) ==
         ERROR_SUCCESS;
}

bool PortWatchWin::Wait(int timeoutMs) {
  if (event_ == nullptr) return false;
  return WaitForSingleObject(event_, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) ==
         WAIT_OBJECT_0;
}

std::vector<PortWatch::Change> PortWatchWin::TakeChanges() {
  std::vector<Change> changes;
  if (event_ == nullptr || WaitForSingleObject(event_, 0) != WAIT_OBJECT_0) return changes;
  ResetEvent(event_);
  // One event stands for the key and for a wake-up, which cannot be told apart: either is
  // reported as a change, and the notification asked for again.
  if (key_ != nullptr) {
    Arm();
    changes.push_back({Change::Kind::Changed, std::string()});
  }
  return changes;
}

void PortWatchWin::Wake() {
  if (event_ != nullptr) SetEvent(event_);
}
