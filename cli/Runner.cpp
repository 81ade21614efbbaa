#include "cli/Runner.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "link/EventLoop.h"
#include "res/Texts.h"

namespace cli {

using text::Id;

namespace {

constexpr int kQuietTickMs = 60 * 60 * 1000;

class Run {
 public:
  Run(const Job& job, const std::vector<Target>& targets, SerialLibrary& serial, Clock& clock,
      const RunOptions& options)
      : job_(job), targets_(targets), serial_(serial), clock_(clock), options_(options),
        results_(targets.size()) {
    progress_.total = static_cast<int>(targets.size());
  }

  std::vector<PortResult> Go() {
    if (options_.oneLoop && modlink::EventLoop::Supported()) {
      OnOneLoop();
    } else {
      OnThreads();
    }
    return std::move(results_);
  }

 private:
  modlink::Options LinkOptions(size_t i) {
    modlink::Options o;
    o.fast = options_.fast;
    o.stop = [this] { return stop_.load(); };
    if (options_.trace != nullptr) o.trace = options_.trace->For(targets_[i].name);
    return o;
  }

  StepFn StepFor(size_t i) {
    return [this, i](const modlink::SearchStep& s) {
      const std::string text = SearchStepText(targets_[i].name, s);
      std::lock_guard<std::mutex> lock(mutex_);
      progress_.step = text;
    };
  }

  // Looks at the interrupt; true when it has just come.
  bool Interrupt() {
    if (stop_ || !options_.interrupted || !options_.interrupted()) return false;
    stop_ = true;
    return true;
  }

  void Tick() {
    if (!options_.onTick) return;
    Progress now;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      now = progress_;
    }
    options_.onTick(now);
  }

  // Every port's task on one thread: one event loop waits for all of them.
  void OnOneLoop() {
    modlink::EventLoop loop(clock_);
    // The interrupt's handler wakes the loop from here on; one that came before is looked at
    // once, before any port is asked anything. Without either, an interrupt that came while the
    // first requests went out would be seen only at the next tick, an hour away.
    if (options_.wakeOnInterrupt) options_.wakeOnInterrupt(loop.WakeDescriptor());
    Interrupt();
    std::vector<std::unique_ptr<modlink::ModuleLink>> links;
    std::vector<modlink::Task<PortResult>> tasks;
    for (size_t i = 0; i < targets_.size(); ++i) {
      links.push_back(std::make_unique<modlink::ModuleLink>(serial_, clock_, job_.profile,
                                                            LinkOptions(i)));
      tasks.push_back(RunJobTask(job_, targets_[i], static_cast<int>(i + 1), *links[i], StepFor(i)));
    }
    for (size_t i = 0; i < tasks.size(); ++i) {
      tasks[i].Resume();
      loop.Adopt(links[i]->io());
    }
    // The ticks draw the progress; without a progress line the loop sleeps until an interrupt
    // wakes it (the ticker is called then too).
    const int tickMs = options_.onTick ? static_cast<int>(options_.tick.count()) : kQuietTickMs;
    loop.SetTicker(tickMs, [&] {
      Interrupt();
      int done = 0;
      for (const auto& t : tasks) done += t.done() ? 1 : 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.done = done;
      }
      Tick();
    });
    loop.Run();
    if (options_.wakeOnInterrupt) options_.wakeOnInterrupt(-1);
    for (size_t i = 0; i < tasks.size(); ++i) results_[i] = std::move(tasks[i].result());
  }

  // A thread for every port, each running its task blocking; the calling thread ticks.
  void OnThreads() {
    std::vector<std::thread> pool;
    for (size_t i = 0; i < targets_.size(); ++i) pool.emplace_back([this] { Work(); });
    Watch();
    for (std::thread& t : pool) t.join();
  }

  // Takes the next port until none is left.
  void Work() {
    for (size_t i = next_++; i < targets_.size(); i = next_++) {
      results_[i] = RunJob(job_, targets_[i], static_cast<int>(i + 1), serial_, clock_,
                           LinkOptions(i), StepFor(i));
      std::lock_guard<std::mutex> lock(mutex_);
      ++progress_.done;
      changed_.notify_all();
    }
  }

  // Ticks on the calling thread until every port is done.
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (progress_.done < progress_.total) {
      changed_.wait_for(lock, options_.tick);
      lock.unlock();
      if (Interrupt()) {
        clock_.Wake();
        for (size_t i = 0; i < targets_.size(); ++i) serial_.Wake(static_cast<int>(i + 1));
      }
      Tick();
      lock.lock();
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

std::string SearchStepText(const std::string& port, const modlink::SearchStep& s) {
  std::string round;
  if (s.rounds > 1) {
    round = text::F(s.round < s.rounds ? Id::SearchQuickRound : Id::SearchRound,
                    {std::to_string(s.round), std::to_string(s.rounds)});
  }
  return text::F(Id::CliSearchStep, {port, modlink::LineText(s.line), round,
                                     std::to_string(s.index),
                                     std::to_string(modlink::kSearchCombinations)});
}

std::vector<PortResult> RunAll(const Job& job, const std::vector<Target>& targets,
                               SerialLibrary& serial, Clock& clock, const RunOptions& options) {
  return Run(job, targets, serial, clock, options).Go();
}

}  // namespace cli
