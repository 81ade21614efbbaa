#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Every wait of the module link goes through a clock, so that tests can drive time.
class Clock {
 public:
  // Tells a wait to end early; checked when the wait begins and whenever Wake() is called.
  using StopFn = std::function<bool()>;

  virtual ~Clock() = default;
  // Milliseconds on a clock that only goes forward, from a start of the clock's choosing.
  virtual int64_t NowMs() = 0;
  // Waits for the given number of milliseconds.
  virtual void SleepMs(int ms) = 0;

  // Waits for the given number of milliseconds, or less when stop() becomes true. Returns true
  // when the whole time passed, false when the wait was cut short. An empty stop never stops.
  // The base version cannot be woken: it only looks at stop() before sleeping.
  virtual bool WaitMs(int ms, const StopFn& stop) {
    if (stop && stop()) return false;
    SleepMs(ms);
    return true;
  }
  // Makes every wait in WaitMs look at its stop condition again. Call it after changing what a
  // stop condition reads.
  virtual void Wake() {}
};

// The real clock: real sleeps; WaitMs can be woken.
class SystemClock : public Clock {
 public:
  int64_t NowMs() override;
  void SleepMs(int ms) override;
  bool WaitMs(int ms, const StopFn& stop) override;
  void Wake() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
};
