#pragma once
// Runs work on the thread of a window (the dialog, on the user-interface thread) through its
// message queue: work posted from any thread waits in a queue of its own and runs, in the order
// posted, when the window handles the message that the first of it posted. Work still queued
// when the window goes is dropped.
#include "win32/Win32Api.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "app/UiDispatch.h"

namespace win32 {

class Win32Dispatcher : public UiDispatcher {
 public:
  // The message that asks the window to run the queued work.
  static constexpr UINT kRunMessage = WM_APP + 1;

  // Posts to window, whose thread is the user-interface thread; the window must hand
  // kRunMessage to RunQueued().
  void Attach(HWND window);
  // Drops the queued work; later posts are dropped too.
  void Detach();

  void Post(std::function<void()> work) override;
  bool OnUiThread() const override { return GetCurrentThreadId() == uiThread_.load(); }

  // Runs the queued work, in order, until the queue is empty. Work that opens a modal box
  // leaves the rest to the box's own message loop.
  void RunQueued();

 private:
  // Posts kRunMessage unless one is on its way; under the lock.
  void Ask();

  std::atomic<DWORD> uiThread_{GetCurrentThreadId()};
  std::mutex mutex_;
  HWND window_ = nullptr;
  bool asked_ = false;  // a kRunMessage is posted and not yet handled
  std::deque<std::function<void()>> queue_;
};

}  // namespace win32
