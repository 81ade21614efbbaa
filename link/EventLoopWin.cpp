// Windows has no descriptor to wait on for a comm port among others: whoever runs many ports runs
// each on a thread of its own (Supported() is false), and this loop is never run.
#include "link/EventLoop.h"

namespace modlink {

struct EventLoop::Entry {};
struct EventLoop::System {};

bool EventLoop::Supported() { return false; }
EventLoop::EventLoop(Clock& clock) : clock_(clock) {}
EventLoop::~EventLoop() = default;
void EventLoop::Adopt(PortIo&) {}
void EventLoop::Watch(int, std::function<void()>) {}
void EventLoop::Forget(int) {}
void EventLoop::SetTicker(int ms, std::function<void()> tick) {
  tickMs_ = ms;
  tick_ = std::move(tick);
}
void EventLoop::Run() {}
void EventLoop::Quit() { quit_ = true; }
void EventLoop::WakeUp() {}
int EventLoop::WakeDescriptor() const { return -1; }
void EventLoop::Arm(uint64_t, Entry&) {}
void EventLoop::Resume(uint64_t, int) {}
void EventLoop::ResumeStopped() {}
int64_t EventLoop::NextDeadline() const { return 0; }

}  // namespace modlink
