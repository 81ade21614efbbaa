#include "link/Clock.h"

#include <chrono>
#include <thread>

int64_t SystemClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SystemClock::WaitMs(int ms, const StopFn& stop) {
  if (!stop) {
    SleepMs(ms);
    return true;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
  std::unique_lock<std::mutex> lock(mutex_);
  // The stop condition is read under the lock that Wake() takes, so a wake is never lost.
  return !wake_.wait_until(lock, deadline, stop);
}

void SystemClock::Wake() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  wake_.notify_all();
}
