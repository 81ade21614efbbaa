#pragma once
#include <cstdint>

// Every wait of the module link goes through a clock, so that tests can drive time.
class Clock {
 public:
  virtual ~Clock() = default;
  // Waits for the given number of milliseconds.
  virtual void SleepMs(int ms) = 0;
  // Milliseconds on a monotonic scale.
  virtual int64_t NowMs() = 0;
};

// The real clock: steady time and real sleeps.
class SystemClock : public Clock {
 public:
  void SleepMs(int ms) override;
  int64_t NowMs() override;
};
