#include "win32/Win32Dispatcher.h"

#include <utility>

namespace win32 {

void Win32Dispatcher::Attach(HWND window) {
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = window;
  uiThread_ = GetWindowThreadProcessId(window, nullptr);
}

void Win32Dispatcher::Detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = nullptr;
  asked_ = false;
  queue_.clear();
}

void Win32Dispatcher::Ask() {
  if (asked_ || window_ == nullptr) return;
  asked_ = PostMessageW(window_, kRunMessage, 0, 0) != FALSE;
}

void Win32Dispatcher::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (window_ == nullptr) return;
  queue_.push_back(std::move(work));
  // One message stands for all the work queued behind it: the thread's message queue holds at
  // most one of ours however much is posted.
  Ask();
}

void Win32Dispatcher::RunQueued() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_ = false;
  }
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
      // Should this work open a modal box, the box's message loop runs the rest.
      if (!queue_.empty()) Ask();
    }
    work();
  }
}

}  // namespace win32
