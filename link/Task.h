#pragma once
// A task: a coroutine that computes one value and can be suspended wherever it waits. The module
// link writes each operation once as a task; whoever runs it decides how the waits are waited:
// one port blocking in the serial library (PortIo::RunBlocking), or many ports on one event loop
// (EventLoop). A task starts when it is first resumed or awaited, and hands control straight
// back to its awaiting task when it ends, so a chain of tasks costs no thread and no stack of its
// own. Exceptions are not used in this program: one escaping a task ends the process.
//
// A task keeps its reference parameters as references: what they refer to must live until the
// task ends. A task awaited where it is made is safe (the temporaries of that expression live
// until it ends); one kept to be run later takes what may be a temporary by value.
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace modlink {

template <class T>
class Task {
 public:
  struct promise_type {
    std::optional<T> value;
    std::coroutine_handle<> continuation;

    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Final {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        const std::coroutine_handle<> next = h.promise().continuation;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    template <class U>
    void return_value(U&& v) {
      value.emplace(std::forward<U>(v));
    }
    void unhandled_exception() noexcept { std::terminate(); }
  };

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Destroy(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  // Runs the task from its start (or where it stopped) to its next wait or its end.
  void Resume() {
    if (handle_ && !handle_.done()) handle_.resume();
  }
  // The task's value, once it is done.
  T& result() { return *handle_.promise().value; }

  // Awaiting a task runs it; the awaiting task goes on with its value.
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
  }
  T await_resume() { return std::move(*handle_.promise().value); }

 private:
  explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  std::coroutine_handle<promise_type> handle_;
};

}  // namespace modlink
