/*
 * Implements a clock whose time moves only when a wait is granted. WaitMs records every wait. It
 * completes at once on the owner thread or after RunFree; elsewhere it is held as a ticket until
 * Release or Step lets the oldest held wait finish, or until its stop function asks it to quit. A
 * granted wait adds its length to now_, and a stopped one adds nothing.
 */
#include "tests/support/ManualClock.h"

#include <algorithm>

ManualClock::Held* ManualClock::Find(uint64_t ticket) {
  for (Held& h : held_) {
    if (h.ticket == ticket) return &h;
  }
  return nullptr;
}

// Skips held waits whose stop function already asks to stop, since they will return without moving
// time.
ManualClock::Held* ManualClock::OldestUnreleased() {
  for (Held& h : held_) {
    if (!h.released && !(h.stop != nullptr && *h.stop && (*h.stop)())) return &h;
  }
  return nullptr;
}

int64_t ManualClock::NowMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

bool ManualClock::WaitMs(int ms, const StopFn& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t index = waits_.size();
  waits_.push_back({ms, false});
  // A wait that is stopped before it starts stays recorded as not full and moves no time.
  if (stop && stop()) return false;
  if (free_ || std::this_thread::get_id() == owner_) {
    waits_[index].full = true;
    now_ += ms;
    return true;
  }
  const uint64_t ticket = nextTicket_++;
  // Keeps a pointer to stop, which stays valid because this caller is blocked until the entry is
  // erased.
  held_.push_back({ticket, ms, false, &stop});
  changed_.notify_all();
  changed_.wait(lock, [&] { return Find(ticket)->released || free_ || (stop && stop()); });
  const bool full = Find(ticket)->released || free_;
  held_.erase(std::find_if(held_.begin(), held_.end(),
                           [ticket](const Held& h) { return h.ticket == ticket; }));
  waits_[index].full = full;
  if (full) now_ += ms;
  // Wakes callers of AwaitWait and other held waits so they see this wait gone.
  changed_.notify_all();
  return full;
}

void ManualClock::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  changed_.notify_all();
}

// Returns -1 if no unreleased wait appears within timeout, otherwise the length of the oldest one.
int ManualClock::AwaitWait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [this] { return OldestUnreleased() != nullptr; }))
    return -1;
  return OldestUnreleased()->ms;
}

void ManualClock::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Held* h = OldestUnreleased()) h->released = true;
  changed_.notify_all();
}

int ManualClock::Step(std::chrono::milliseconds timeout) {
  const int ms = AwaitWait(timeout);
  if (ms >= 0) Release();
  return ms;
}

void ManualClock::RunFree() {
  std::lock_guard<std::mutex> lock(mutex_);
  free_ = true;
  changed_.notify_all();
}

std::vector<ManualClock::Wait> ManualClock::Waits() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waits_;
}

std::vector<int> ManualClock::WaitLengths(size_t from) {
  std::vector<int> lengths;
  const std::vector<Wait> all = Waits();
  for (size_t i = from; i < all.size(); ++i) lengths.push_back(all[i].ms);
  return lengths;
}
