#include "link/Station.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "config/Gbk.h"
#include "link/EventLoop.h"
#include "link/OpenError.h"
#include "link/PortWatch.h"
#include "link/Targets.h"
#include "res/Texts.h"

namespace station {
namespace {

using modlink::Error;
using modlink::Target;
using modlink::Task;

constexpr int kSearchPassMs = 500;  // between two searches for a module on a port that waits
constexpr int kTickMs = 500;        // how often the run looks at the interrupt (a signal also wakes it)
constexpr int kRetryTicks = 2;      // ports not there or not usable are tried again so often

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

}  // namespace

class Station::Impl {
 public:
  Impl(const Options& o, const System& s, Listener& listener)
      : o_(o), s_(s), listener_(listener), serial_(s.makeSerial(numbers_)), loop_(*s.clock) {}

  Totals Run() {
    start_ = s_.clock->NowMs();
    {
      std::lock_guard<std::mutex> lock(wakeMutex_);
      if (s_.makePortWatch) watch_ = s_.makePortWatch();
      oneLoop_ = s_.oneLoop && modlink::EventLoop::Supported();
    }
    if (stopAsked_) Drain();
    Refresh();
    if (oneLoop_) {
      RunOnLoop();
    } else {
      RunOnThreads();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    totals_.ranMs = s_.clock->NowMs() - start_;
    for (const auto& p : ports_)
      if (p->named && !p->everOpened) totals_.neverUsable.push_back(p->target.name);
    return totals_;
  }

  // From any thread: the next tick drains the run, and the waits that would hold it off end.
  void Stop() {
    stopAsked_ = true;
    loop_.WakeUp();
    std::lock_guard<std::mutex> lock(wakeMutex_);
    if (watch_ && !oneLoop_) watch_->Wake();
    wake_.notify_all();
  }

 private:
  struct Port {
    Target target;
    int number = 0;
    bool named = false;       // given by its name or path (not found by "all")
    bool everOpened = false;
    PortState shown;
    std::unique_ptr<modlink::ModuleLink> link;
    Task<int> task;
    std::thread thread;   // without one loop: the thread that runs the task
    std::atomic<bool> busy{false};  // a module in hand: an interrupt lets it finish
    std::atomic<bool> running{false};
    int64_t answerMs = 0;  // how long its module took to answer, when found
    std::string held;      // the serial number that its module holds for it (code page 936)
    // The last event told of it, so that each is told once.
    std::optional<PortEvent::Kind> told;
    SerialLibrary::OpenError toldError = SerialLibrary::OpenError::None;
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
        std::unique_lock<std::mutex> lock(wakeMutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(kTickMs), [this] {
          return draining_ ? !AnyRunning() : stopAsked_.load();
        });
      }
      Tick();
    }
    for (auto& p : ports_)
      if (p->thread.joinable()) p->thread.join();
  }

  void Tick() {
    if (!draining_ && (stopAsked_ || (s_.interrupted && s_.interrupted()))) Drain();
    // Ports that did not open, or were not there, are tried again every second.
    if (++ticks_ % kRetryTicks == 0) Refresh();
  }

  // From now on no port waits for a module; the modules in hand are finished. The ports that
  // wait are woken to see it: by the loop's next tick, which comes at once, or on their threads.
  void Drain() {
    if (draining_.exchange(true)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& p : ports_) {
        if (p->running && p->busy) continue;
        if (p->running || p->shown.state == PortState::State::Unusable ||
            p->shown.state == PortState::State::NotThere) {
          p->shown.state = PortState::State::Stopped;
        }
      }
      if (!ports_.empty()) ShowLocked();
    }
    if (oneLoop_) {
      loop_.WakeUp();
    } else {
      WakeAll();
    }
  }

  void WakeAll() {
    s_.clock->Wake();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : ports_) serial_->Wake(p->number);
  }

  // A port's work has ended: once the run drains, the last port to end ends the run at once.
  void Ended(Port& p) {
    p.running = false;
    --runningPorts_;
    if (!draining_) return;
    if (oneLoop_) {
      loop_.WakeUp();
    } else {
      std::lock_guard<std::mutex> lock(wakeMutex_);
      if (watch_) watch_->Wake();
      wake_.notify_all();
    }
  }

  // Once a stop is asked no port takes a new module, even before the run's next tick drains it
  // (a listener may ask from its record, while the next module already answers).
  bool Stopping() const { return draining_ || stopAsked_; }

  // Read without the ports' lock: the wait for the last port to end holds wakeMutex_, which
  // Stop() takes from a listener's call, made under the ports' lock.
  bool AnyRunning() const { return runningPorts_ > 0; }

  // The ports of the run as the system has them now: work begins on each that is there and
  // idle (new, back again, or one that did not open before). A port given that is not there is
  // shown as waited for.
  void Refresh() {
    if (draining_) return;
    std::vector<Target> targets;
    std::string error;
    modlink::TargetsRefused why = modlink::TargetsRefused::None;
    if (!modlink::ResolveTargets(o_.ports, *s_.ports, targets, error, why)) targets.clear();
    for (const Target& t : targets) {
      Port* p = PortFor(t);
      if (p == nullptr || p->running) continue;
      if (t.device.empty()) {
        PortEvent e;
        e.kind = PortEvent::Kind::NotThere;
        e.failure = t.failure;
        Tell(*p, e);
        SetState(*p, PortState::State::NotThere, "", text::T(text::Id::CliStationNotThere));
        continue;
      }
      Start(*p);
    }
  }

  bool Named(const Target& t) const {
    return std::find(o_.ports.begin(), o_.ports.end(), t.name) != o_.ports.end();
  }

  Port* PortFor(const Target& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : ports_) {
      if (!t.device.empty() && p->target.device == t.device) {
        numbers_.NumberOf(t.device, t.identity);  // the terminal as listed now
        return p.get();
      }
      // A port given that was not there, and is now.
      if (p->named && p->target.name == t.name && (p->target.device.empty() || t.device.empty())) {
        if (!t.device.empty() && !p->running) {
          const int number = numbers_.NumberOf(t.device, t.identity);
          if (number == 0) return nullptr;
          p->target = t;
          p->number = number;
          p->shown.device = t.device;
        }
        return p.get();
      }
    }
    const int number = t.device.empty() ? 0 : numbers_.NumberOf(t.device, t.identity);
    if (number == 0 && !t.device.empty()) return nullptr;
    auto p = std::make_unique<Port>();
    p->target = t;
    p->number = number;
    p->named = Named(t);
    p->shown.name = t.name;
    p->shown.device = t.device;
    ports_.push_back(std::move(p));
    // A port that is there is shown at once, waiting; one that is not is shown as such next.
    if (!t.device.empty()) ShowLocked();
    return ports_.back().get();
  }

  void Start(Port& p) {
    if (p.thread.joinable()) p.thread.join();  // its last task has ended
    modlink::Options options;
    options.fast = o_.fast;
    options.stop = [this, &p] { return Stopping() && !p.busy.load(); };
    if (o_.traceFor) options.trace = o_.traceFor(p.target.name);
    p.link = std::make_unique<modlink::ModuleLink>(*serial_, *s_.clock, o_.job.profile, options);
    p.running = true;
    ++runningPorts_;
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
      const SerialLibrary::OpenFailure failure = link.openFailure();
      PortEvent e;
      e.kind = PortEvent::Kind::Unusable;
      e.failure = failure;
      Tell(p, e);
      const std::string problem =
          failure.error == SerialLibrary::OpenError::Busy
              ? text::T(text::Id::CliStationBusy)
              : text::F(text::Id::CliStationTryingAgain, {serialerr::Describe(failure)});
      SetState(p, PortState::State::Unusable, "", problem);
      Ended(p);
      co_return 0;
    }
    p.everOpened = true;
    if (p.told) Tell(p, PortEvent{});  // usable again
    for (;;) {
      SetState(p, PortState::State::Waiting);
      proto::Identity identity;
      proto::Record before{};
      int64_t since = 0;
      if (co_await AwaitModule(p, identity, before, since) != Error::None) break;
      const Record record = co_await Program(p, identity, before, since);
      p.busy = false;
      if (!Emit(p, record)) Drain();
      if (record.port.error == Error::PortLost || Stopping()) break;
      SetState(p, record.ok() ? PortState::State::Done : PortState::State::Failed,
               GbkToUtf8(identity.serialNo));
      const Error gone = co_await AwaitGone(p, identity);
      Release(p);
      if (gone == Error::PortLost || gone == Error::Stopped) break;
    }
    Release(p);
    const bool lost = !link.Present();
    link.Close();
    SetState(p, Stopping() && !lost ? PortState::State::Stopped : PortState::State::Gone);
    Ended(p);
    co_return 0;
  }

  // Looks for a module until one answers: a quick identify request every kLookMs (a longer one
  // now and then, for a module slow to answer), then the settings; or a search when the profile
  // asks for one. None when found, the port then busy; PortLost, Stopped or LineNotSet end the
  // port's work.
  Task<Error> AwaitModule(Port& p, proto::Identity& identity, proto::Record& settings,
                          int64_t& since) {
    modlink::ModuleLink& link = *p.link;
    for (int look = 1;; ++look) {
      since = link.io().NowMs();
      Error e = Error::None;
      if (o_.job.searchFirst) {
        e = co_await link.SearchTask(identity, settings, {});
        if (e == Error::None) p.busy = true;
      } else {
        e = link.SetLine(o_.job.line);  // a module programmed before moved the line
        // A quick ask allows the module kLookMs to begin, and the reply its time on the line (at
        // a slow rate an identity reply alone takes longer than kLookMs).
        const int window =
            look % kLongLookEvery == 0
                ? exch::kIdentifyWaitMs
                : kLookMs + static_cast<int>(std::ceil(proto::kIdReplySize * modlink::CharMs(link.line())));
        if (e == Error::None) e = co_await link.IdentifyOnceTask(identity, window);
        // How long the module takes to answer sets how long the watch of it waits.
        p.answerMs = link.io().NowMs() - since;
        if (e == Error::None) {
          // A module that answered is in hand: an interrupt now lets it finish.
          p.busy = true;
          e = co_await link.ReadSettingsTask(settings);
          if (e != Error::None && e != Error::PortLost) p.busy = false;
        }
      }
      if (e == Error::None || e == Error::PortLost || e == Error::Stopped ||
          e == Error::LineNotSet) {
        co_return e;
      }
      // The ask's own wait was the pause; one that ended early waits out the rest.
      const int64_t left = (o_.job.searchFirst ? kSearchPassMs : kLookMs) -
                           (link.io().NowMs() - since);
      if (left > 0 && !co_await link.io().Sleep(static_cast<int>(left))) co_return Error::Stopped;
    }
  }

  // Decides by the module's settings: one that holds the run's settings is already set; any
  // other is written and read back, then asked who it is, so that a module swapped before its
  // read-back is not taken for verified. Refused when another port holds its serial number, or
  // when it was seen before and the run refuses repeats.
  Task<Record> Program(Port& p, const proto::Identity& identity, const proto::Record& before,
                       int64_t since) {
    modlink::ModuleLink& link = *p.link;
    Record r;
    r.atMs = WallMs();
    r.station = o_.station;
    r.port.target = p.target;
    r.port.opened = true;
    r.port.identity = identity;
    r.port.before = before;
    const std::string serialNo = identity.serialNo;
    const proto::Record asked = o_.job.changes.ApplyTo(before);
    if (!BlankSerial(serialNo)) {
      r.otherPort = Hold(p, serialNo);
      if (!r.otherPort.empty()) {
        r.result = Record::Result::Failed;
        r.refusal = Record::Refusal::Duplicate;
      } else {
        r.seen = SeenBefore(serialNo);
      }
    }
    if (r.refusal != Record::Refusal::None) {
      // refused above
    } else if (asked == before) {
      r.result = Record::Result::AlreadySet;
    } else if (o_.refuseRepeats && r.seen) {
      r.result = Record::Result::Failed;
      r.refusal = Record::Refusal::Repeat;
    } else {
      SetState(p, PortState::State::Working, GbkToUtf8(serialNo));
      r.port.error = co_await modlink::WriteChangesTask(o_.job.changes, link, r.port, before);
      r.result = r.port.ok() ? Record::Result::Programmed : Record::Result::Failed;
      if (r.port.ok()) {
        // With the protocol's whole wait: a module may be slow to answer just after its
        // programming.
        proto::Identity now;
        const Error e = co_await link.IdentifyOnceTask(now);
        if (e == Error::PortLost) {
          r.port.error = e;
          r.result = Record::Result::Failed;
        } else if (e != Error::None || now.serialNo != serialNo) {
          r.result = Record::Result::Failed;
          r.refusal = Record::Refusal::Swapped;
          if (e == Error::None) r.otherSerial = now.serialNo;
        }
      }
    }
    r.port.line = link.line();
    r.tookMs = link.io().NowMs() - since;
    co_return r;
  }

  // Asks the module that is done for its identity kGoneLookMs after each answer until it does
  // not answer (NoReply), another module answers (None), or the port goes (PortLost).
  Task<Error> AwaitGone(Port& p, const proto::Identity& done) {
    modlink::ModuleLink& link = *p.link;
    int64_t last = link.io().NowMs();
    for (;;) {
      const int64_t left = kGoneLookMs - (link.io().NowMs() - last);
      if (left > 0 && !co_await link.io().Sleep(static_cast<int>(left))) co_return Error::Stopped;
      proto::Identity now;
      const Error e = co_await link.IdentifyOnceTask(now, GoneWindowMs(p));
      if (e == Error::PortLost || e == Error::Stopped) co_return e;
      if (e != Error::None) co_return Error::NoReply;
      if (now.serialNo != done.serialNo) co_return Error::None;
      last = link.io().NowMs();
    }
  }

  // A module that is done is asked with a window of a few times its own answer's time, never
  // less than the time a module may take just after its programming.
  static int GoneWindowMs(const Port& p) {
    return static_cast<int>(
        std::clamp<int64_t>(3 * p.answerMs + 50, kGoneWindowMinMs, kGoneWindowMaxMs));
  }

  // ---- Serial numbers ----------------------------------------------------------------------

  // Holds serialNo for p's module; the name of the port that holds it already, if another does.
  std::string Hold(Port& p, const std::string& serialNo) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = held_.find(serialNo);
    if (it != held_.end() && it->second != &p) return it->second->target.name;
    held_[serialNo] = &p;
    p.held = serialNo;
    return {};
  }

  void Release(Port& p) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (p.held.empty()) return;
    const auto it = held_.find(p.held);
    if (it != held_.end() && it->second == &p) held_.erase(it);
    p.held.clear();
  }

  // The serial number's last record: the journal's, else this run's.
  std::optional<journal::Entry> SeenBefore(const std::string& serialNo) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string utf8 = GbkToUtf8(serialNo);
    if (o_.journal != nullptr && !journalFailed_) {
      std::string error;
      std::optional<journal::Entry> e = journal::LastOf(*o_.journal, utf8, error);
      if (!error.empty()) {
        JournalFailedLocked(error);
      } else if (e) {
        return e;
      }
    }
    const auto it = seen_.find(utf8);
    if (it == seen_.end()) return std::nullopt;
    return it->second;
  }

  // ---- What the station tells ----------------------------------------------------------------

  // Stores the record in the journal, then tells it. False when either failed.
  bool Emit(Port& p, const Record& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string serialNo = r.port.identity ? GbkToUtf8(r.port.identity->serialNo) : "";
    switch (r.result) {
      case Record::Result::Programmed: ++totals_.programmed, ++p.shown.programmed; break;
      case Record::Result::AlreadySet: ++totals_.alreadySet, ++p.shown.alreadySet; break;
      case Record::Result::Failed:
        ++totals_.failed, ++p.shown.failed;
        totals_.failedSerials.push_back(serialNo.empty() ? "-" : serialNo);
        break;
    }
    journal::Entry e = JournalEntry(o_.job.profile, r);
    bool stored = true;
    if (o_.journal != nullptr && !journalFailed_) {
      std::string error;
      stored = o_.journal->Add(e, error);
      if (!stored) JournalFailedLocked(error);
    }
    if (r.port.identity && !BlankSerial(r.port.identity->serialNo)) seen_[serialNo] = e;
    totals_.ranMs = s_.clock->NowMs() - start_;
    const bool told = listener_.OnRecord(r, totals_);
    return stored && !journalFailed_ && told;
  }

  void JournalFailedLocked(const std::string& error) {
    if (journalFailed_) return;
    journalFailed_ = true;
    totals_.journalFailed = true;
    totals_.journalError = error;
  }

  // Tells a port's event once: a port that cannot be used, or can again.
  void Tell(Port& p, PortEvent e) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (e.kind == PortEvent::Kind::Usable && !p.told) return;
    if (p.told && *p.told == e.kind && p.toldError == e.failure.error) return;
    p.told = e.kind;
    p.toldError = e.failure.error;
    if (e.kind == PortEvent::Kind::Usable) p.told.reset();
    e.name = p.target.name;
    e.device = p.target.device;
    e.atMs = WallMs();
    listener_.OnPortEvent(e);
  }

  void SetState(Port& p, PortState::State state, const std::string& serialNo = {},
                const std::string& problem = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (p.shown.state == state && p.shown.serialNo == serialNo && p.shown.problem == problem)
      return;
    p.shown.state = state;
    p.shown.serialNo = serialNo;
    p.shown.problem = problem;
    ShowLocked();
  }

  void ShowLocked() {
    std::vector<PortState> shown;
    for (const auto& p : ports_) shown.push_back(p->shown);
    listener_.OnPorts(shown);
  }

  const Options o_;  // copies: the caller's may go before the run ends
  const System s_;
  Listener& listener_;
  StationPorts numbers_;
  std::unique_ptr<SerialLibrary> serial_;
  modlink::EventLoop loop_;
  std::unique_ptr<PortWatch> watch_;
  int64_t start_ = 0;
  int ticks_ = 0;
  std::atomic<bool> draining_{false};
  std::atomic<bool> stopAsked_{false};
  std::atomic<int> runningPorts_{0};  // ports whose work has begun and not ended
  // Guards watch_ and oneLoop_ while Run() sets them, for Stop(); wake_ ends the wait of a tick
  // on the threads' path.
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool oneLoop_ = false;
  // Guards what the ports' threads share: ports_, held_, seen_, totals_, the journal, the
  // listener.
  std::mutex mutex_;
  std::vector<std::unique_ptr<Port>> ports_;
  std::map<std::string, Port*> held_;  // serial numbers (code page 936) of the modules in hand
  std::map<std::string, journal::Entry> seen_;  // this run's last record of each serial (UTF-8)
  bool journalFailed_ = false;
  Totals totals_;
};

double Totals::unitsPerHour() const {
  if (ranMs <= 0) return 0;
  return units() * 3600000.0 / static_cast<double>(ranMs);
}

bool BlankSerial(const std::string& serialNo) {
  for (const char c : serialNo)
    if (c != '0' && c != ' ' && c != '\0' && c != '\xFF') return false;
  return true;
}

Station::Station(const Options& options, const System& system, Listener& listener)
    : impl_(std::make_unique<Impl>(options, system, listener)) {}

Station::~Station() = default;

Totals Station::Run() { return impl_->Run(); }

void Station::Stop() { impl_->Stop(); }

Totals RunStation(const Options& options, const System& system, Listener& listener) {
  return Station(options, system, listener).Run();
}

}  // namespace station
