#pragma once
// A clock that a test drives. Waits on the thread that built the clock (the test's own, which
// stands for the user-interface thread) pass at once. A wait on any other
// thread (the worker) holds that thread until the test releases it, so the test can look at
// everything between two waits and act at a chosen moment. Every wait is recorded. Its time is
// the sum of the waits that ran their whole length.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "link/Clock.h"

class ManualClock : public Clock {
 public:
  struct Wait {
    int ms;
    bool full;  // false when the wait was cut short by its stop condition
  };

  int64_t NowMs() override;
  void SleepMs(int ms) override { WaitMs(ms, {}); }
  bool WaitMs(int ms, const StopFn& stop) override;
  void Wake() override;

  // Waits (in real time, at most timeout) until another thread is held in a wait that has not
  // been released and whose stop condition does not hold, and returns the length of the oldest
  // such wait in ms; -1 when none came.
  int AwaitWait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Lets the oldest held wait end with its whole time passed.
  void Release();
  // AwaitWait then Release; returns the wait's length, -1 when none came.
  int Step(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Lets waits of every thread pass at once, from now on.
  void RunFree();

  std::vector<Wait> Waits();
  // The lengths of the waits from the nth on.
  std::vector<int> WaitLengths(size_t from = 0);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::thread::id owner_ = std::this_thread::get_id();
  bool free_ = false;
  struct Held {
    uint64_t ticket;
    int ms;
    bool released;
    const StopFn* stop;  // the waiting thread's; a wait whose stop holds is ending, not held
  };
  Held* Find(uint64_t ticket);
  Held* OldestUnreleased();

  std::deque<Held> held_;  // threads held in a wait, in the order they began
  uint64_t nextTicket_ = 0;
  std::vector<Wait> waits_;
  int64_t now_ = 0;
};
