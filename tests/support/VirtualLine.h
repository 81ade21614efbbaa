#pragma once
// A serial line and a clock in virtual time, for one thread: the module's reply to a request
// arrives in chunks at set times after the request went out, and waiting for bytes moves the
// clock to the next chunk or to the end of the wait. Exchanges run on it at once and end at a
// time that a test can check to the millisecond.
#include <cstdint>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/SerialLibrary.h"

class VirtualLine : public SerialLibrary, public Clock {
 public:
  using Bytes = std::vector<uint8_t>;
  struct Chunk {
    int atMs;  // after the request was written
    Bytes bytes;
  };
  // The module's answer to each write of request while the line is at baudCode and mode (-1:
  // any), from now on: it replaces an answer given before for the same request and line.
  void Answer(const Bytes& request, std::vector<Chunk> chunks, int baudCode = -1, int mode = -1);
  // Bytes that arrive unasked at a time of the clock (line noise, a late answer).
  void Arrive(int64_t atMs, const Bytes& bytes);

  int64_t NowMs() override { return now_; }
  void SleepMs(int ms) override { now_ += ms; }
  bool WaitMs(int ms, const Clock::StopFn& stop) override;

  int Open(int) override { return 0; }
  void Close(int) override {}
  int SetLine(int port, int baudCode, int mode) override;
  int Flush(int port, int selector) override;
  int Write(int port, const uint8_t* bytes, int count) override;
  int Read(int port, uint8_t* buffer, int max) override;
  int WaitReadable(int port, int ms, const SerialLibrary::StopFn& stop) override;

  // Every write, at its time: "120 aa 55 01".
  std::vector<std::string> writes;

 private:
  struct Rule {
    Bytes request;
    std::vector<Chunk> chunks;
    int baudCode, mode;
  };
  struct Timed {
    int64_t at;
    Bytes bytes;
  };
  // Delivers what has arrived by now.
  void Deliver();

  int64_t now_ = 0;
  int baudCode_ = -1, mode_ = -1;
  std::vector<Rule> rules_;
  std::vector<Timed> coming_;  // in time order
  Bytes arrived_;
};
