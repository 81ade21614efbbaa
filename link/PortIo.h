#pragma once
// One open port as the module link's tasks see it: the serial library, the clock, the port's
// number, what ends its waits early, and the two ways a task waits: for bytes on the port, or for
// time. A task that waits is suspended and says what it waits for (pending()); whoever runs it
// waits that wait and resumes it with the result. RunBlocking does so on the calling thread, in
// the serial library and the clock; an event loop does so for many ports at once.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "link/Clock.h"
#include "link/SerialLibrary.h"
#include "link/Task.h"

namespace modlink {

class PortIo {
 public:
  struct Pending {
    enum class Kind { None, Readable, Time };
    Kind kind = Kind::None;
    int ms = 0;  // at most this long from when the wait began
    std::coroutine_handle<> handle;
  };

  PortIo(SerialLibrary& serial, Clock& clock, Clock::StopFn stop = {})
      : serial_(serial), clock_(clock), stop_(std::move(stop)) {}
  PortIo(const PortIo&) = delete;
  PortIo& operator=(const PortIo&) = delete;

  SerialLibrary& serial() const { return serial_; }
  Clock& clock() const { return clock_; }
  int port() const { return port_; }
  void SetPort(int port) {
    port_ = port;
    owedUntil = 0;
    owedAll = false;
    owedWrites = 0;
    lineQuiet = true;
    lastReply.clear();
  }
  // The stop condition: once it holds, every wait ends early and no new request goes out.
  const Clock::StopFn& stop() const { return stop_; }
  bool Stopping() const { return stop_ && stop_(); }
  int64_t NowMs() const { return clock_.NowMs(); }

  // co_await Readable(ms): as SerialLibrary::WaitReadable. 1: bytes are there; 0: none came
  // within ms, or the stop condition holds; negative: the port failed or hung up.
  struct ReadableWait;
  ReadableWait Readable(int ms);
  // co_await Sleep(ms): true when the whole time passed, false when the stop condition cut it
  // short.
  struct TimeWait;
  TimeWait Sleep(int ms);

  // For whoever runs the task: what it waits for (Kind::None while it is not suspended on this
  // port), and its resumption with the wait's result (for Time: 1 the whole time, 0 cut short).
  const Pending& pending() const { return pending_; }
  void Resume(int result) {
    const std::coroutine_handle<> h = std::exchange(pending_, Pending{}).handle;
    result_ = result;
    h.resume();
  }

  // Runs a task on this port to its end, waiting on the calling thread.
  template <class T>
  T RunBlocking(Task<T> task) {
    task.Resume();
    while (!task.done()) {
      if (pending_.kind == Pending::Kind::None) std::terminate();  // suspended elsewhere: a fault
      Resume(pending_.kind == Pending::Kind::Readable
                 ? serial_.WaitReadable(port_, pending_.ms, stop_)
                 : (clock_.WaitMs(pending_.ms, stop_) ? 1 : 0));
    }
    return std::move(task.result());
  }

  // The line's memory between exchanges: until when an answer to a request that went out earlier
  // may still arrive (clock time; 0: none is owed). The next request waits for it first.
  int64_t owedUntil = 0;
  // More than one answer may come until owedUntil: the next request waits the whole time.
  bool owedAll = false;
  // Writes whose answers did not come within their waits and may still come, as late as they
  // are, in any later request's window, with the values sent whatever the module holds.
  int owedWrites = 0;
  // The last exchange ended with its reply whole (or none has been made since the port was
  // opened), so nothing of it can still be on its way: the next request need not look at the
  // line first. False after an exchange that ran out of time.
  bool lineQuiet = true;
  // The last exchange's whole reply, when its last byte came (clock time), and how long after its
  // request its first byte came. A module that sends a reply twice may still have the copy on its
  // way when the next request goes out: the next exchange holds back bytes that begin as an exact
  // copy and come sooner than that. Empty: the last exchange ended without a whole reply.
  std::vector<uint8_t> lastReply;
  int64_t lastReplyAt = 0;
  int64_t lastAnswerMs = 0;

 private:
  SerialLibrary& serial_;
  Clock& clock_;
  Clock::StopFn stop_;
  int port_ = -1;
  Pending pending_;
  int result_ = 0;
};

struct PortIo::ReadableWait {
  PortIo& io;
  int ms;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) noexcept {
    io.pending_ = {Pending::Kind::Readable, ms, h};
  }
  int await_resume() const noexcept { return io.result_; }
};

struct PortIo::TimeWait {
  PortIo& io;
  int ms;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) noexcept {
    io.pending_ = {Pending::Kind::Time, ms, h};
  }
  bool await_resume() const noexcept { return io.result_ != 0; }
};

inline PortIo::ReadableWait PortIo::Readable(int ms) { return {*this, ms}; }
inline PortIo::TimeWait PortIo::Sleep(int ms) { return {*this, ms}; }

}  // namespace modlink
