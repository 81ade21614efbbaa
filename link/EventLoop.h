#pragma once
// Runs the tasks of many ports on one thread. Each task waits through its port's PortIo; the loop
// waits for all of them at once, for bytes on their ports' descriptors and for their times, in
// one system wait (epoll on Linux), and resumes each task whose wait is over. No thread per port,
// no waking in slices: the loop sleeps until a byte, the earliest deadline, its ticker or a
// WakeUp().
//
// Where the system offers no such wait (Windows: a comm port has no descriptor to wait on with
// others), Supported() is false and whoever runs many ports runs each task with
// PortIo::RunBlocking on a thread of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "link/Clock.h"
#include "link/PortIo.h"

namespace modlink {

class EventLoop {
 public:
  static bool Supported();

  // Deadlines are read on clock, which must be the system's time (the loop sleeps in the system).
  explicit EventLoop(Clock& clock);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Takes over a task that was started on io and now waits (io.pending()): the loop waits its
  // waits and resumes it until it ends. io's port must have a descriptor
  // (SerialLibrary::Waitable) while the task waits for bytes; a wait on a port without one ends
  // as a failed wait. A task that has ended is forgotten. May be called from a task or a ticker.
  void Adopt(PortIo& io);
  // Calls onReadable on the loop's thread whenever fd can be read, until Forget(fd).
  void Watch(int fd, std::function<void()> onReadable);
  void Forget(int fd);
  // Calls tick on the loop's thread at least every ms, and at once after every WakeUp(). After
  // each tick the stop condition of every waiting task is looked at: a wait whose stop condition
  // holds ends at once.
  void SetTicker(int ms, std::function<void()> tick);

  // Runs until Quit(), or until no task waits and nothing is watched.
  void Run();
  void Quit();
  // Ends the loop's system wait now; safe from another thread and from a signal handler.
  void WakeUp();
  // The descriptor that WakeUp() writes to, for a signal handler (-1 where not supported).
  int WakeDescriptor() const;

  // How many tasks wait now.
  size_t waiting() const { return tasks_.size(); }

 private:
  struct Entry;
  struct System;
  void Arm(uint64_t id, Entry& e);
  void Resume(uint64_t id, int result);
  void ResumeStopped();
  int64_t NextDeadline() const;

  Clock& clock_;
  std::unique_ptr<System> system_;
  std::map<uint64_t, std::unique_ptr<Entry>> tasks_;
  std::map<int, std::function<void()>> watched_;
  uint64_t nextId_ = 1;
  int tickMs_ = 0;
  std::function<void()> tick_;
  int64_t nextTick_ = 0;
  bool quit_ = false;
};

}  // namespace modlink
