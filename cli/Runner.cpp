#include "cli/Runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace cli {
namespace {

class Run {
 public:
  Run(const Job& job, const std::vector<Target>& targets, SerialLibrary& serial, Clock& clock,
      const RunOptions& options)
      : job_(job), targets_(targets), serial_(serial), clock_(clock), options_(options),
        results_(targets.size()) {}

  std::vector<PortResult> Go() {
    std::vector<std::thread> pool;
    for (size_t i = 0; i < targets_.size(); ++i) pool.emplace_back([this] { Work(); });
    Watch();
    for (std::thread& t : pool) t.join();
    return std::move(results_);
  }

 private:
  // Takes the next port until none is left.
  void Work() {
    for (size_t i = next_++; i < targets_.size(); i = next_++) {
      modlink::Options o;
      o.fast = options_.fast;
      o.stop = [this] { return stop_.load(); };
      if (options_.trace != nullptr) o.trace = options_.trace->For(targets_[i].name);
      const std::string& name = targets_[i].name;
      results_[i] = RunJob(job_, targets_[i], static_cast<int>(i + 1), serial_, clock_, o,
                           [this, &name](const modlink::SearchStep& s) {
                             std::lock_guard<std::mutex> lock(mutex_);
                             progress_.step = name + " " + modlink::LineText(s.line) + " (" +
                                              std::to_string(s.index) + "/" +
                                              std::to_string(modlink::kSearchCombinations) + ")";
                           });
      std::lock_guard<std::mutex> lock(mutex_);
      ++progress_.done;
      changed_.notify_all();
    }
  }

  // Ticks on the calling thread until every port is done.
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    progress_.total = static_cast<int>(targets_.size());
    while (progress_.done < progress_.total) {
      changed_.wait_for(lock, options_.tick);
      if (!stop_ && options_.interrupted && options_.interrupted()) {
        stop_ = true;
        lock.unlock();
        clock_.Wake();
        lock.lock();
      }
      if (options_.onTick) {
        const Progress now = progress_;
        lock.unlock();
        options_.onTick(now);
        lock.lock();
      }
    }
  }

  const Job& job_;
  const std::vector<Target>& targets_;
  SerialLibrary& serial_;
  Clock& clock_;
  const RunOptions& options_;
  std::vector<PortResult> results_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  Progress progress_;
};

}  // namespace

std::vector<PortResult> RunAll(const Job& job, const std::vector<Target>& targets,
                               SerialLibrary& serial, Clock& clock, const RunOptions& options) {
  return Run(job, targets, serial, clock, options).Go();
}

}  // namespace cli
