#include "cli/Station.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "cli/Targets.h"
#include "config/Gbk.h"
#include "link/EventLoop.h"
#include "link/OpenError.h"
#include "link/PortWatch.h"

namespace cli {
namespace {

using modlink::Error;
using modlink::Task;

constexpr int kWaitPassMs = 500;  // between two looks for a module on a port that waits
constexpr int kTickMs = 250;      // how often the run looks at the interrupt
constexpr int kGoneWindowMinMs = 200;  // the shortest wait for a module that is done to answer

int64_t WallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The ports of the run by number, as they come: a device keeps its number when it comes back.
class StationPorts : public PortEnumerator {
 public:
  // The number of the device, given anew when it is new; 0 when every number is taken.
  // identity: the terminal as listed (Target::identity), which the device must be when opened.
  int NumberOf(const std::string& device, const std::string& identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < devices_.size(); ++i) {
      if (devices_[i] != device) continue;
      identities_[i] = identity;
      return static_cast<int>(i) + 1;
    }
    if (devices_.size() >= static_cast<size_t>(kMaxPorts)) return 0;
    devices_.push_back(device);
    identities_.push_back(identity);
    return static_cast<int>(devices_.size());
  }
  int EnumSerialPorts(PortNames& names, int& count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    count = 0;
    for (size_t i = 0; i < devices_.size(); ++i) names[count++] = PortNameOf(static_cast<int>(i) + 1);
    return 1;
  }
  bool FindPort(int port, PortInfo& info) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (port < 1 || static_cast<size_t>(port) > devices_.size()) return false;
    info = PortInfo();
    info.path = devices_[port - 1];
    info.target = identities_[port - 1];
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> devices_;
  std::vector<std::string> identities_;
};

class Station {
 public:
  Station(const StationOptions& o, const System& s, StationView& view)
      : o_(o), s_(s), view_(view), serial_(s.makeSerial(numbers_)), loop_(*s.clock) {}

  StationTotals Run() {
    if (s_.makePortWatch) watch_ = s_.makePortWatch();
    oneLoop_ = s_.oneLoop && modlink::EventLoop::Supported();
    Refresh();
    if (oneLoop_) {
      RunOnLoop();
    } else {
      RunOnThreads();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return totals_;
  }

 private:
  struct Port {
    Target target;
    int number = 0;
    StationPort shown;
    std::unique_ptr<modlink::ModuleLink> link;
    Task<int> task;
    std::thread thread;   // without one loop: the thread that runs the task
    std::atomic<bool> busy{false};  // a module in hand: an interrupt lets it finish
    std::atomic<bool> running{false};
    int64_t answerMs = exch::kIdentifyWaitMs;  // how long its module took to answer, when found
  };

  // ---- Driving the ports' tasks ------------------------------------------------------------

  // Every port's task on this thread: one loop waits for the ports, the port watch and the ticks.
  void RunOnLoop() {
    const int watchFd = watch_ ? static_cast<int>(watch_->WaitHandle()) : -1;
    if (watchFd >= 0) {
      loop_.Watch(watchFd, [this] {
        watch_->TakeChanges();
        Refresh();
      });
    }
    loop_.SetTicker(kTickMs, [this] {
      Tick();
      if (draining_ && !AnyRunning()) loop_.Quit();
    });
    if (s_.wakeOnInterrupt) s_.wakeOnInterrupt(loop_.WakeDescriptor());
    loop_.Run();
    if (s_.wakeOnInterrupt) s_.wakeOnInterrupt(-1);
    if (watchFd >= 0) loop_.Forget(watchFd);
  }

  // A thread for every port's task; this thread waits on the port watch and ticks.
  void RunOnThreads() {
    while (!draining_ || AnyRunning()) {
      if (watch_ && watch_->ok()) {
        if (watch_->Wait(kTickMs)) {
          watch_->TakeChanges();
          Refresh();
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
      }
      const bool wasDraining = draining_;
      Tick();
      if (draining_ && !wasDraining) WakeAll();
    }
    for (auto& p : ports_)
      if (p->thread.joinable()) p->thread.join();
  }

  void Tick() {
    if (!draining_ && s_.interrupted && s_.interrupted()) Drain();
  }

  // From now on no port waits for a module; the modules in hand are finished.
  void Drain() {
    if (draining_) return;
    draining_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : ports_) {
      if (!p->running) continue;
      if (!p->busy) p->shown.state = StationPort::State::Stopped;
    }
    ShowLocked();
  }

  void WakeAll() {
    s_.clock->Wake();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : ports_) serial_->Wake(p->number);
  }

  bool AnyRunning() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : ports_)
      if (p->running) return true;
    return false;
  }

  // The ports of the run as the system has them now: work begins on each that is there and
  // idle (new, back again, or one that did not open before).
  void Refresh() {
    if (draining_) return;
    std::vector<Target> targets;
    std::string error;
    int status = kOk;
    if (!ResolveTargets(o_.ports, *s_.ports, targets, error, status)) targets.clear();
    for (const Target& t : targets) {
      if (t.device.empty()) continue;  // not there (yet)
      Port* p = PortFor(t);
      if (p == nullptr || p->running) continue;
      Start(*p);
    }
  }

  Port* PortFor(const Target& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : ports_)
      if (p->target.device == t.device) {
        numbers_.NumberOf(t.device, t.identity);  // the terminal as listed now
        return p.get();
      }
    const int number = numbers_.NumberOf(t.device, t.identity);
    if (number == 0) return nullptr;
    auto p = std::make_unique<Port>();
    p->target = t;
    p->number = number;
    p->shown.name = t.name;
    p->shown.device = t.device;
    ports_.push_back(std::move(p));
    return ports_.back().get();
  }

  void Start(Port& p) {
    if (p.thread.joinable()) p.thread.join();  // its last task has ended
    modlink::Options options;
    options.fast = o_.fast;
    options.stop = [this, &p] { return draining_.load() && !p.busy.load(); };
    if (o_.trace != nullptr) options.trace = o_.trace->For(p.target.name);
    p.link = std::make_unique<modlink::ModuleLink>(*serial_, *s_.clock, o_.job.profile, options);
    p.running = true;
    if (oneLoop_) {
      p.task = Work(p);
      p.task.Resume();
      loop_.Adopt(p.link->io());
    } else {
      p.thread = std::thread([this, &p] { p.link->io().RunBlocking(Work(p)); });
    }
  }

  // ---- One port's work ---------------------------------------------------------------------

  Task<int> Work(Port& p) {
    modlink::ModuleLink& link = *p.link;
    if (link.Open(p.number, o_.job.line) != Error::None) {
      SetState(p, StationPort::State::Unusable, "", serialerr::Describe(link.openFailure()));
      p.running = false;
      co_return 0;
    }
    for (;;) {
      SetState(p, StationPort::State::Waiting);
      proto::Identity identity;
      proto::Record before{};
      int64_t since = 0;
      if (co_await AwaitModule(p, identity, before, since) != Error::None) break;
      p.busy = true;
      const StationRecord record = co_await Program(p, identity, before, since);
      p.busy = false;
      if (!Emit(p, record)) Drain();
      if (record.port.error == Error::PortLost || draining_) break;
      SetState(p, StationPort::State::Done, GbkToUtf8(identity.serialNo));
      const Error gone = co_await AwaitGone(p, identity);
      if (gone == Error::PortLost || gone == Error::Stopped) break;
    }
    const bool lost = !link.Present();
    link.Close();
    SetState(p, draining_ && !lost ? StationPort::State::Stopped : StationPort::State::Gone);
    p.running = false;
    co_return 0;
  }

  // Looks for a module until one answers: a quick identify request every half second, then the
  // settings; or a search when the profile asks for one. None when found; PortLost, Stopped or
  // LineNotSet end the port's work.
  Task<Error> AwaitModule(Port& p, proto::Identity& identity, proto::Record& settings,
                          int64_t& since) {
    modlink::ModuleLink& link = *p.link;
    for (;;) {
      since = link.io().NowMs();
      Error e = Error::None;
      if (o_.job.searchFirst) {
        e = co_await link.SearchTask(identity, settings, {});
      } else {
        e = link.SetLine(o_.job.line);  // a module programmed before moved the line
        if (e == Error::None) e = co_await link.IdentifyOnceTask(identity);
        // How long the module takes to answer sets how long the watch of it waits.
        p.answerMs = link.io().NowMs() - since;
        if (e == Error::None) e = co_await link.ReadSettingsTask(settings);
      }
      if (e == Error::None || e == Error::PortLost || e == Error::Stopped ||
          e == Error::LineNotSet) {
        co_return e;
      }
      if (!co_await link.io().Sleep(kWaitPassMs)) co_return Error::Stopped;
    }
  }

  // Writes the run's settings to the module found and reads them back, or leaves it alone when
  // its serial number was programmed before in the run.
  Task<StationRecord> Program(Port& p, const proto::Identity& identity,
                              const proto::Record& before, int64_t since) {
    modlink::ModuleLink& link = *p.link;
    StationRecord r;
    r.atMs = WallMs();
    r.port.target = p.target;
    r.port.opened = true;
    r.port.identity = identity;
    const std::string serialNo = identity.serialNo;
    if (!o_.again && !serialNo.empty() && Programmed(serialNo)) {
      r.result = StationRecord::Result::Repeated;
      r.port.before = before;
    } else {
      SetState(p, StationPort::State::Working, GbkToUtf8(serialNo));
      r.port.error = co_await WriteChangesTask(o_.job, link, r.port, before);
      r.result = r.port.ok() ? StationRecord::Result::Programmed : StationRecord::Result::Failed;
      if (r.port.ok() && !serialNo.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        programmed_.insert(serialNo);
      }
    }
    r.port.line = link.line();
    r.tookMs = link.io().NowMs() - since;
    co_return r;
  }

  // Asks the module that is done for its identity about every half second until it no longer
  // answers (NoReply), another module answers (None), or the port goes (PortLost).
  Task<Error> AwaitGone(Port& p, const proto::Identity& done) {
    modlink::ModuleLink& link = *p.link;
    int silences = 0;
    for (;;) {
      if (!co_await link.io().Sleep(kGoneLookMs)) co_return Error::Stopped;
      proto::Identity now;
      const Error e = co_await link.IdentifyOnceTask(now, GoneWindowMs(p));
      if (e == Error::PortLost || e == Error::Stopped) co_return e;
      if (e == Error::None && now.serialNo != done.serialNo) co_return Error::None;
      silences = e == Error::None ? 0 : silences + 1;
      if (silences >= kGoneAfterSilences) co_return Error::NoReply;
    }
  }

  // A module that is done is asked with a window of a few times its own answer's time, so that a
  // silence is soon told while a slow module still counts as there.
  static int GoneWindowMs(const Port& p) {
    return static_cast<int>(std::clamp<int64_t>(3 * p.answerMs + 50, kGoneWindowMinMs,
                                                exch::kIdentifyWaitMs));
  }

  // ---- What the station tells ----------------------------------------------------------------

  bool Programmed(const std::string& serialNo) {
    std::lock_guard<std::mutex> lock(mutex_);
    return programmed_.count(serialNo) > 0;
  }

  bool Emit(Port& p, const StationRecord& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (r.result) {
      case StationRecord::Result::Programmed: ++totals_.programmed, ++p.shown.programmed; break;
      case StationRecord::Result::Failed: ++totals_.failed, ++p.shown.failed; break;
      case StationRecord::Result::Repeated: ++totals_.repeated, ++p.shown.repeated; break;
    }
    return view_.OnRecord(r);
  }

  void SetState(Port& p, StationPort::State state, const std::string& serialNo = {},
                const std::string& problem = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    p.shown.state = state;
    p.shown.serialNo = serialNo;
    p.shown.problem = problem;
    ShowLocked();
  }

  void ShowLocked() {
    std::vector<StationPort> shown;
    for (const auto& p : ports_) shown.push_back(p->shown);
    view_.OnPorts(shown);
  }

  const StationOptions& o_;
  const System& s_;
  StationView& view_;
  StationPorts numbers_;
  std::unique_ptr<SerialLibrary> serial_;
  modlink::EventLoop loop_;
  std::unique_ptr<PortWatch> watch_;
  bool oneLoop_ = false;
  std::atomic<bool> draining_{false};
  std::mutex mutex_;  // guards what the ports' threads share: ports_, programmed_, totals_, the view
  std::vector<std::unique_ptr<Port>> ports_;
  std::set<std::string> programmed_;  // serial numbers (code page 936, as the module sends them)
  StationTotals totals_;
};

}  // namespace

StationTotals RunStation(const StationOptions& options, const System& system, StationView& view) {
  return Station(options, system, view).Run();
}

}  // namespace cli
