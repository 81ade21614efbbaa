/*
 * Each post queues the work under the mutex and asks the target for one turn that drains the queue
 * while the owner lives.
 */
#include "app/UiDispatch.h"

void UiQueue::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(work));
  }
  target_.Post([this, alive = alive_] {
    if (alive.lock()) Drain();
  });
}

void UiQueue::Drain() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (pending_.empty()) return;
      work = std::move(pending_.front());
      pending_.pop_front();
    }
    // Runs outside the lock, so work may post more.
    work();
  }
}
