#pragma once
// A serial library for tests: a scripted module that answers requests with set replies, a log of
// every call, results that a test can set, and a pause that holds the caller of an operation
// until the test lets it go. Safe to call from several threads.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/SerialLibrary.h"

class ScriptedSerial : public SerialLibrary {
 public:
  using Bytes = std::vector<uint8_t>;

  // A reply that the module puts on the line when a write equals request, while the line is set
  // to baudCode and mode (-1: any). The first `skip` matching writes get no reply.
  struct Rule {
    Bytes request;
    Bytes reply;
    int baudCode = -1;
    int mode = -1;
    int skip = 0;
  };

  // The clock through which WaitReadable waits for bytes (as long as the wait asks, or until
  // bytes are there). Without one, WaitReadable only tells whether bytes are there.
  void UseClock(Clock* clock) { clock_ = clock; }

  void AddRule(const Rule& rule);
  void ClearRules();
  // Bytes that arrive on the line now, as if the module sent them unasked.
  void Arrive(const Bytes& bytes);

  // Results of the operations; the defaults succeed.
  void SetOpenResult(int result);
  // Opens fail from now on, for this reason.
  void SetOpenFailure(const OpenFailure& failure);
  void SetLineResult(int result);
  void SetFlushResult(int result);  // selector 2
  // Bytes that Write accepts: -1 all of them.
  void SetWriteAccepts(int count);
  // The device goes away, as a hung-up terminal does: the presence test, flushes, line settings
  // and writes fail from now on, and reads deliver nothing.
  void Unplug();
  // The device is back.
  void PlugIn();

  // Every call, in order: "open 3", "close 3", "line 3 12 3", "flush 3 2", "write 3 aa 55 01",
  // "read 3 48" (the count delivered).
  std::vector<std::string> Log();
  // The log without the entries of the given operations (e.g. {"read"}).
  std::vector<std::string> LogWithout(const std::vector<std::string>& ops);
  void ClearLog();
  // How many calls of an operation ("open", "line", ...) were made.
  int Count(const std::string& op);
  bool IsOpen();

  // The nth next call (1 = the next) of operation op holds its caller before it does anything,
  // until Resume(). AwaitPaused waits for the caller to arrive; false after the timeout.
  void PauseAt(const std::string& op, int nth = 1);
  bool AwaitPaused(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  void Resume();

  int Open(int port) override;
  void Close(int port) override;
  int SetLine(int port, int baudCode, int mode) override;
  int Flush(int port, int selector) override;
  int Write(int port, const uint8_t* bytes, int count) override;
  int Read(int port, uint8_t* buffer, int max) override;
  int WaitReadable(int port, int ms, const StopFn& stop) override;
  OpenFailure LastOpenFailure(int port) const override;

 private:
  // Holds the caller while a pause is set for op; returns with the lock held.
  void Hold(std::unique_lock<std::mutex>& lock, const std::string& op);
  // Holds the call when a pause is set for it, then logs it.
  void Enter(std::unique_lock<std::mutex>& lock, const std::string& op, const std::string& entry);

  Clock* clock_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Rule> rules_;
  Bytes incoming_;
  std::vector<std::string> log_;
  OpenFailure openFailure_;
  int openResult_ = 0, lineResult_ = 0, flushResult_ = 0, writeAccepts_ = -1;
  bool open_ = false, unplugged_ = false;
  int baudCode_ = -1, mode_ = -1;
  std::string pauseOp_;
  int pauseCountdown_ = 0;
  bool paused_ = false;
};

// Hex bytes, lower case, separated by blanks: "aa 55 01".
std::string HexBytes(const uint8_t* bytes, int count);
