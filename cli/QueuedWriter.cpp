#include "cli/QueuedWriter.h"

#include "res/Texts.h"

namespace cli {

struct QueuedWriter::State {
  explicit State(Writer w, size_t room) : write(std::move(w)), roomBytes(room) {}

  Writer write;
  const size_t roomBytes;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> queue;
  size_t queuedBytes = 0;
  bool stopping = false;   // nothing more comes: the thread ends once the queue is empty
  bool overflowed = false;
  bool writeFailed = false;
  std::string failure;     // not empty once the queue ended: the first reason
};

QueuedWriter::QueuedWriter(Writer write, size_t roomBytes)
    : state_(std::make_shared<State>(std::move(write), roomBytes)) {
  thread_ = std::thread(Drain, state_);
}

QueuedWriter::~QueuedWriter() { Finish(); }

void QueuedWriter::Drain(const std::shared_ptr<State>& state) {
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    state->changed.wait(lock, [&] { return !state->queue.empty() || state->stopping; });
    if (state->queue.empty()) return;  // stopping, and all written
    // Everything that waits, in one write.
    std::string text;
    for (const std::string& t : state->queue) text += t;
    state->queue.clear();
    state->queuedBytes = 0;
    if (state->writeFailed) continue;
    lock.unlock();
    std::string reason;
    const bool written = state->write(text, reason);
    lock.lock();
    if (!written) {  // nothing more is written
      state->writeFailed = true;
      if (state->failure.empty()) state->failure = reason.empty() ? "?" : reason;
      state->queue.clear();
      state->queuedBytes = 0;
    }
    state->changed.notify_all();
  }
}

bool QueuedWriter::Put(std::string text) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->failure.empty() || state_->stopping) return false;
  if (state_->queuedBytes + text.size() > state_->roomBytes) {
    state_->overflowed = true;
    state_->failure = text::F(text::Id::CliQueueFull, {std::to_string(state_->roomBytes / 1024)});
    return false;
  }
  state_->queuedBytes += text.size();
  state_->queue.push_back(std::move(text));
  state_->changed.notify_all();
  return true;
}

std::string QueuedWriter::Finish() {
  if (!finished_) {
    finished_ = true;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->stopping = true;
      state_->changed.notify_all();
    }
    // The writer ends once what waits is written, or its write fails: a reader that takes
    // nothing fails it within the writer's own time limit.
    thread_.join();
  }
  return failure();
}

std::string QueuedWriter::failure() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->failure;
}

bool QueuedWriter::overflowed() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->overflowed;
}

}  // namespace cli
