#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Runs work on the user-interface thread, in the order in which it was posted.
class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;
  virtual void Post(std::function<void()> work) = 0;
  virtual bool OnUiThread() const = 0;
};

// Work posted from any thread waits here, in the order posted, until the user-interface thread
// applies it: on its own when the dispatcher runs the posted turn, or at once through Drain(),
// which lets that thread catch up before it goes on.
class UiQueue : public UiDispatcher {
 public:
  // alive expires with the owner: turns that come later do nothing.
  UiQueue(UiDispatcher& target, std::weak_ptr<int> alive)
      : target_(target), alive_(std::move(alive)) {}
  void Post(std::function<void()> work) override;
  bool OnUiThread() const override { return target_.OnUiThread(); }
  // Applies everything posted so far; user-interface thread only.
  void Drain();

 private:
  UiDispatcher& target_;
  std::weak_ptr<int> alive_;
  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
};
