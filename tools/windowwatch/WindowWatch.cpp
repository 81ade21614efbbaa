// tesmar-windowwatch: the window benchmark's instrument (tools/bench_window.sh). It starts the
// program, finds its window on the X display and presses the window's 打开 button with the
// pointer through the XTEST extension, as a user would, and watches from outside what follows.
//
//   tesmar-windowwatch probe --label X,Y,W,H --button X,Y,W,H --size W,H --device PATH
//       [--runs N] [--warmup N] --floor FLOOR_COMMAND... -- PROGRAM...
// Runs by turns the floor command (timed from its start to its exit, like a process of the
// command line) and a probe of the window: from the click on 打开 to the first rectangle drawn
// into the label's area (DAMAGE, every rectangle reported), then 关闭 and the wait until the
// program has let go of the device. The label's pixels must be the same after every probe and
// back to the start's after every close: a run that shows something else fails. Prints
// "floor WALL_MS OWN_MS" and "probe MS REACT_MS X,Y,W,H" for each run (REACT_MS: the window's
// first drawing after the click), after the warm-up runs.
//
//   tesmar-windowwatch wakeups --button X,Y,W,H --size W,H [--seconds N] -- PROGRAM...
// Presses 打开 and follows the thread that the opening starts: its context switches (voluntary
// and involuntary), and the whole process's, for each second. Prints "worker TID", then
// "second K VOLUNTARY INVOLUNTARY PROCESS DRAWN" lines (the worker's switches, the process's,
// and the rectangles that the window drew), then "thread TID NAME VOLUNTARY INVOLUNTARY" for each
// thread, over those seconds (from its start for a thread that started after the click).
//
// The geometry (in the window's pixels) comes from `tesmar-benchlink --geometry`; the window's
// size must match it. Exit status 0 when every run went through, 1 otherwise, 2 for bad usage.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Proc.h"
#include "XWindow.h"

namespace {

using watch::Clock;
using watch::MsBetween;
using watch::Rect;

constexpr int kWaitMs = 10000;       // no step of a run takes this long unless it failed
constexpr int kQuietMs = 250;        // the window is idle when it draws nothing this long
constexpr int kWorkerLookMs = 3000;  // the opening's thread appears well within this

struct Options {
  std::string mode;
  Rect label, button, size;
  std::string device;
  int runs = 11;
  int warmup = 2;
  int seconds = 10;
  std::vector<std::string> floor, program;
};

bool ParseRect(const char* text, Rect& r, bool sizeOnly) {
  if (sizeOnly) return std::sscanf(text, "%d,%d", &r.w, &r.h) == 2;
  return std::sscanf(text, "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) == 4;
}

bool Parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.mode = argv[1];
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string key = argv[i];
    if (key == "--floor") {
      for (++i; i < argc && std::strcmp(argv[i], "--") != 0; ++i) o.floor.emplace_back(argv[i]);
      break;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    bool ok = true;
    if (key == "--label") ok = ParseRect(value, o.label, false);
    else if (key == "--button") ok = ParseRect(value, o.button, false);
    else if (key == "--size") ok = ParseRect(value, o.size, true);
    else if (key == "--device") o.device = value;
    else if (key == "--runs") o.runs = std::atoi(value);
    else if (key == "--warmup") o.warmup = std::atoi(value);
    else if (key == "--seconds") o.seconds = std::atoi(value);
    else ok = false;
    if (!ok) return false;
  }
  for (++i; i < argc; ++i) o.program.emplace_back(argv[i]);
  if (o.program.empty() || o.button.w <= 0 || o.size.w <= 0) return false;
  if (o.mode == "probe") return o.label.w > 0 && !o.device.empty() && !o.floor.empty();
  return o.mode == "wakeups" && o.seconds > 0;
}

// A run that failed: main reports it, once the program under watch has been ended.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const std::string& why) { throw Failure(why); }

// A child process, ended when this goes (also when a run fails on the way).
struct Child {
  explicit Child(pid_t id) : pid(id) {}
  ~Child() { watch::Stop(pid); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  const pid_t pid;
};

// The program under watch: started at construction, its window found and idle, the pointer on
// button 打开; ended at destruction.
class Program {
 public:
  Program(watch::XWindow& x, const Options& o) : child_(watch::Spawn(o.program, x.Descriptor())) {
    if (child_.pid < 0) Fail("cannot start " + o.program[0]);
    if (!x.AwaitWindow(kWaitMs, alive())) Fail("the program's window never showed");
    if (!x.AwaitQuiet(kQuietMs, kWaitMs, alive())) Fail("the window never stopped drawing");
    const Rect size = x.Size();
    if (size.w != o.size.w || size.h != o.size.h) {
      Fail("the window is " + std::to_string(size.w) + "x" + std::to_string(size.h) +
           ", not the size that the geometry was measured on");
    }
    x.MovePointer(o.button.x + o.button.w / 2, o.button.y + o.button.h / 2);
    if (!x.AwaitQuiet(kQuietMs, kWaitMs, alive())) Fail("the window never stopped drawing");
  }
  pid_t pid() const { return child_.pid; }
  bool Alive() const { return watch::Running(child_.pid); }
  // Alive() for the X waits, which end at once when the program has gone.
  std::function<bool()> alive() const {
    return [pid = child_.pid] { return watch::Running(pid); };
  }

 private:
  Child child_;
};

// The floor command from its start to its exit, and the figure that it prints itself.
void RunFloor(const Options& o, int xFd, double& wallMs, double& ownMs) {
  int output = -1;
  const Clock::time_point start = Clock::now();
  const pid_t pid = watch::Spawn(o.floor, xFd, &output);
  if (pid < 0) Fail("cannot start the floor command");
  const int status = watch::Reap(pid);  // the floor gives up by itself after two seconds
  wallMs = MsBetween(start, Clock::now());
  const std::string printed = watch::ReadAll(output);
  if (status != 0) Fail("the floor could not be measured (status " + std::to_string(status) + ")");
  ownMs = std::atof(printed.c_str());
}

// Waits for the program to let go of the device after 关闭.
void AwaitReleased(const Program& program, const std::string& device) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (watch::Holds(program.pid(), device)) {
    if (Clock::now() > end || !program.Alive()) Fail("the program kept the port after 关闭");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int Probe(watch::XWindow& x, const Options& o) {
  Program program(x, o);
  const std::vector<uint8_t> closed = x.Pixels(o.label);
  std::vector<uint8_t> found;
  for (int run = 0; run < o.warmup + o.runs; ++run) {
    double floorMs = 0, ownMs = 0;
    RunFloor(o, x.Descriptor(), floorMs, ownMs);

    const Clock::time_point clicked = x.Click();
    watch::Drawn label;
    if (!x.AwaitDrawn(o.label, kWaitMs, program.alive(), label)) {
      Fail("run " + std::to_string(run + 1) + ": label 模块状态 was never drawn after 打开");
    }
    Clock::time_point reacted;
    x.FirstDrawnAfterClick(reacted);
    if (!x.AwaitQuiet(kQuietMs, kWaitMs, program.alive())) Fail("the window never stopped drawing");
    const std::vector<uint8_t> shown = x.Pixels(o.label);
    if (shown == closed) Fail("run " + std::to_string(run + 1) + ": label 模块状态 did not change");
    if (found.empty()) found = shown;
    if (shown != found) Fail("run " + std::to_string(run + 1) + ": label 模块状态 shows another text");

    x.Click();  // 关闭
    watch::Drawn back;
    if (!x.AwaitDrawn(o.label, kWaitMs, program.alive(), back)) {
      Fail("label 模块状态 was never drawn after 关闭");
    }
    AwaitReleased(program, o.device);
    if (!x.AwaitQuiet(kQuietMs, kWaitMs, program.alive())) Fail("the window never stopped drawing");
    if (x.Pixels(o.label) != closed) Fail("label 模块状态 did not return to its text after 关闭");

    if (run < o.warmup) continue;
    std::printf("floor %.2f %.2f\n", floorMs, ownMs);
    std::printf("probe %.2f %.2f %d,%d,%d,%d\n", MsBetween(clicked, label.at),
                MsBetween(clicked, reacted), label.rect.x, label.rect.y, label.rect.w,
                label.rect.h);
    std::fflush(stdout);
  }
  return 0;
}

// Context switches since the last sample, summed over the threads; a thread new since then
// counts from its start.
long Delta(const std::map<int, watch::Switched>& now,
           const std::map<int, watch::Switched>& before) {
  long sum = 0;
  for (const auto& [tid, count] : now) {
    auto it = before.find(tid);
    sum += count.Total() - (it == before.end() ? 0 : it->second.Total());
  }
  return sum;
}

// The one thread that the click on 打开 started.
int AwaitWorker(const Program& program, const std::map<int, watch::Switched>& before,
                Clock::time_point clicked) {
  std::vector<int> fresh;
  while (fresh.empty() && MsBetween(clicked, Clock::now()) < kWorkerLookMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (const auto& entry : watch::Switches(program.pid())) {
      if (before.count(entry.first) == 0) fresh.push_back(entry.first);
    }
  }
  if (fresh.size() != 1) {
    Fail("the opening started " + std::to_string(fresh.size()) + " threads, not one");
  }
  return fresh.front();
}

int Wakeups(watch::XWindow& x, const Options& o) {
  Program program(x, o);
  const std::map<int, watch::Switched> atClick = watch::Switches(program.pid());
  const Clock::time_point clicked = x.Click();
  const int worker = AwaitWorker(program, atClick, clicked);
  std::printf("worker %d\n", worker);
  watch::Switched workerBefore;  // the worker counts from its start
  std::map<int, watch::Switched> before = atClick, now;
  for (int second = 1; second <= o.seconds; ++second) {
    const int drawn = x.CountDrawn(clicked + std::chrono::seconds(second));
    now = watch::Switches(program.pid());
    auto it = now.find(worker);
    if (it == now.end()) Fail("the worker ended while the port was open");
    std::printf("second %d %ld %ld %ld %d\n", second,
                it->second.voluntary - workerBefore.voluntary,
                it->second.involuntary - workerBefore.involuntary, Delta(now, before), drawn);
    std::fflush(stdout);
    workerBefore = it->second;
    before = now;
  }
  for (const auto& [tid, count] : now) {
    auto it = atClick.find(tid);
    const watch::Switched from = it == atClick.end() ? watch::Switched{} : it->second;
    std::printf("thread %d %s %ld %ld\n", tid, watch::ThreadName(program.pid(), tid).c_str(),
                count.voluntary - from.voluntary, count.involuntary - from.involuntary);
  }
  x.Click();  // 关闭
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fputs(
        "usage: tesmar-windowwatch probe --label X,Y,W,H --button X,Y,W,H --size W,H --device "
        "PATH [--runs N] [--warmup N] --floor COMMAND... -- PROGRAM...\n"
        "       tesmar-windowwatch wakeups --button X,Y,W,H --size W,H [--seconds N] -- "
        "PROGRAM...\n",
        stderr);
    return 2;
  }
  try {
    watch::XWindow x;
    if (!x.Connect()) Fail("no X display with the DAMAGE and XTEST extensions");
    return o.mode == "probe" ? Probe(x, o) : Wakeups(x, o);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "tesmar-windowwatch: %s\n", failure.what());
    return 1;
  }
}
