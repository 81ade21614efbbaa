#pragma once
// Output that never holds up whoever produces it: the texts wait in a queue of bounded size, and
// a thread of the queue's own writes them. The event loop that runs every port hands the
// station's records and the trace to such a queue, so that a reader that stops taking them (a
// pipe, a FIFO) stalls only the queue's thread, never the ports.
//
// The queue ends, and says why, when a write fails (the writer's reason, such as a reader that
// took nothing for a while) or when more than its room piles up while the reader takes nothing:
// what was queued until then is still written, and nothing after it is taken.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace cli {

class QueuedWriter {
 public:
  // Writes a text whole (it may wait); false with the reason when it could not. Called on the
  // queue's thread only.
  using Writer = std::function<bool(std::string_view text, std::string& reason)>;

  static constexpr size_t kRoomBytes = 4 * 1024 * 1024;

  explicit QueuedWriter(Writer write, size_t roomBytes = kRoomBytes);
  ~QueuedWriter();  // Finish()
  QueuedWriter(const QueuedWriter&) = delete;
  QueuedWriter& operator=(const QueuedWriter&) = delete;

  // Queues a text; false once the queue has ended (then the text is not taken). Never waits for
  // the writer.
  bool Put(std::string text);
  // Waits until everything queued is written or a write failed, and stops the thread. Empty when
  // every text was written; else why not. Later calls give the same. (The writer must give up
  // on a reader that takes nothing, as platform::OutputFile does, or this waits for it.)
  std::string Finish();
  // Empty while the queue has not ended; else why it ended.
  std::string failure() const;
  // Whether it ended because its room was full.
  bool overflowed() const;

 private:
  struct State;
  static void Drain(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
  bool finished_ = false;
};

}  // namespace cli
