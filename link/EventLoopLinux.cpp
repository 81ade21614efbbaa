#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

#include "link/EventLoop.h"

namespace modlink {
namespace {

// epoll's user data: 0 the loop's wake descriptor, kWatched | fd a watched descriptor, any other
// value a task's id.
constexpr uint64_t kWakeId = 0;
constexpr uint64_t kWatched = uint64_t{1} << 63;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

}  // namespace

struct EventLoop::Entry {
  PortIo* io = nullptr;
  int fd = -1;                 // the port's descriptor as last registered for this task
  int64_t deadline = 0;        // when the wait ends on its own
  std::optional<int> now;      // resume at the next turn with this result, without waiting
};

struct EventLoop::System {
  int epoll = -1;
  int wake = -1;
};

bool EventLoop::Supported() { return true; }

EventLoop::EventLoop(Clock& clock) : clock_(clock), system_(std::make_unique<System>()) {
  system_->epoll = epoll_create1(EPOLL_CLOEXEC);
  system_->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeId;
  epoll_ctl(system_->epoll, EPOLL_CTL_ADD, system_->wake, &ev);
}

EventLoop::~EventLoop() {
  if (system_->epoll >= 0) close(system_->epoll);
  if (system_->wake >= 0) close(system_->wake);
}

void EventLoop::Adopt(PortIo& io) {
  if (io.pending().kind == PortIo::Pending::Kind::None) return;  // the task has ended
  const uint64_t id = nextId_++;
  auto entry = std::make_unique<Entry>();
  entry->io = &io;
  Arm(id, *entry);
  tasks_.emplace(id, std::move(entry));
}

// Registers the task's wait: its deadline, and for a wait for bytes its port's descriptor, armed
// for one event. A wait that begins while its stop condition holds ends at the next turn, as a
// wait in the serial library would end at once.
void EventLoop::Arm(uint64_t id, Entry& e) {
  PortIo& io = *e.io;
  const PortIo::Pending& p = io.pending();
  e.deadline = clock_.NowMs() + std::max(p.ms, 0);
  e.now.reset();
  if (io.Stopping()) {
    e.now = 0;
    return;
  }
  if (p.kind != PortIo::Pending::Kind::Readable) return;
  const int fd = static_cast<int>(io.serial().Waitable(io.port()));
  if (fd < 0) {
    e.now = -1;  // no descriptor: the port is not open
    return;
  }
  // A descriptor is added once and armed again for each wait. A closed descriptor leaves the
  // epoll set by itself, so a port opened again (perhaps under a number another port had) is
  // added anew.
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLONESHOT;
  ev.data.u64 = id;
  const bool known = e.fd == fd;
  if (epoll_ctl(system_->epoll, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) != 0 &&
      epoll_ctl(system_->epoll, known ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev) != 0) {
    e.now = -1;
    return;
  }
  e.fd = fd;
}

void EventLoop::Resume(uint64_t id, int result) {
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return;
  Entry& e = *it->second;
  PortIo& io = *e.io;
  io.Resume(result);  // runs the task to its next wait or its end
  if (io.pending().kind != PortIo::Pending::Kind::None) {
    Arm(id, e);
    return;
  }
  if (e.fd >= 0 && io.serial().Waitable(io.port()) == e.fd) {
    epoll_ctl(system_->epoll, EPOLL_CTL_DEL, e.fd, nullptr);
  }
  tasks_.erase(id);
}

void EventLoop::ResumeStopped() {
  std::vector<uint64_t> stopped;
  for (const auto& [id, e] : tasks_) {
    if (e->io->Stopping()) stopped.push_back(id);
  }
  for (uint64_t id : stopped) Resume(id, 0);
}

int64_t EventLoop::NextDeadline() const {
  int64_t next = kNever;
  for (const auto& [id, e] : tasks_) {
    next = std::min(next, e->now ? std::numeric_limits<int64_t>::min() : e->deadline);
  }
  return next;
}

void EventLoop::Watch(int fd, std::function<void()> onReadable) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWatched | static_cast<uint64_t>(fd);
  if (epoll_ctl(system_->epoll, EPOLL_CTL_ADD, fd, &ev) == 0) watched_[fd] = std::move(onReadable);
}

void EventLoop::Forget(int fd) {
  if (watched_.erase(fd) > 0) epoll_ctl(system_->epoll, EPOLL_CTL_DEL, fd, nullptr);
}

void EventLoop::SetTicker(int ms, std::function<void()> tick) {
  tickMs_ = ms;
  tick_ = std::move(tick);
  nextTick_ = clock_.NowMs() + ms;
}

void EventLoop::Quit() {
  quit_ = true;
  WakeUp();
}

void EventLoop::WakeUp() {
  const uint64_t one = 1;
  while (write(system_->wake, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

int EventLoop::WakeDescriptor() const { return system_->wake; }

void EventLoop::Run() {
  quit_ = false;
  epoll_event events[64];
  auto idle = [this] { return tasks_.empty() && watched_.empty(); };
  while (!quit_ && !idle()) {
    // The waits that end without waiting: settled when they began, or past their time. Those
    // that came due during one system wait (a busy machine may hold the loop past several
    // deadlines) end in the order of their deadlines.
    int64_t now = clock_.NowMs();
    struct Due {
      int64_t at;
      uint64_t id;
      int result;
    };
    std::vector<Due> due;
    for (const auto& [id, e] : tasks_) {
      if (e->now) {
        due.push_back({std::numeric_limits<int64_t>::min(), id, *e->now});
      } else if (e->deadline <= now) {
        due.push_back({e->deadline, id,
                       e->io->pending().kind == PortIo::Pending::Kind::Readable ? 0 : 1});
      }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const Due& a, const Due& b) { return a.at < b.at; });
    for (const Due& d : due) Resume(d.id, d.result);
    if (quit_ || idle()) break;

    now = clock_.NowMs();
    int64_t until = NextDeadline();
    if (tick_) until = std::min(until, nextTick_);
    const int timeout = until == kNever ? -1 : static_cast<int>(std::max<int64_t>(0, until - now));
    const int n = epoll_wait(system_->epoll, events, 64, timeout);
    bool woken = n < 0 && errno == EINTR;  // a signal: its handler may have set a stop
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[i].data.u64;
      if (id == kWakeId) {
        uint64_t count = 0;
        while (read(system_->wake, &count, sizeof count) < 0 && errno == EINTR) {
        }
        woken = true;
      } else if ((id & kWatched) != 0) {
        auto it = watched_.find(static_cast<int>(id & ~kWatched));
        if (it == watched_.end()) continue;
        const std::function<void()> onReadable = it->second;  // it may forget itself
        onReadable();
      } else {
        auto it = tasks_.find(id);
        if (it == tasks_.end() ||
            it->second->io->pending().kind != PortIo::Pending::Kind::Readable) {
          continue;  // a wait that has ended since
        }
        const bool failed = (events[i].events & (EPOLLHUP | EPOLLERR)) != 0;
        Resume(id, failed ? -1 : 1);
      }
    }
    now = clock_.NowMs();
    if (tick_ && (woken || now >= nextTick_)) {
      nextTick_ = now + tickMs_;
      tick_();
      ResumeStopped();
    } else if (woken) {
      ResumeStopped();
    }
  }
}

}  // namespace modlink
