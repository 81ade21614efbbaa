#pragma once
#include <functional>

// Runs work on the user-interface thread, in the order in which it was posted.
class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;
  virtual void Post(std::function<void()> work) = 0;
  virtual bool OnUiThread() const = 0;
};
