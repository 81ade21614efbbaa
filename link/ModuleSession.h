#pragma once
// One module on an open port, for as long as the port stays open. A worker thread owns the port:
// it sets the line, finds the module (a probe, or a search of its serial rate and parity, as the
// module type's profile asks), then tests about every 500 ms that the device is still there, and
// runs the exchanges that the user asks for between its own, so that two exchanges never
// interleave on the line. It gives the port up on a close, on a line setting that the device
// refuses, or as soon as anything shows that the device has gone.
//
// It reports what happens to a listener, on the worker's thread and in the order things happen.
// It knows no window and no texts: a face turns its events into what the user sees. Its waits
// go through the clock and end early on a close, so a close or a new opening never waits out a
// probe.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "config/ModuleProfile.h"
#include "link/Clock.h"
#include "link/ModuleLink.h"
#include "link/SerialLibrary.h"

namespace modlink {

// How a module is looked for once its port is open, as the profile's Search value says.
enum class Finding {
  Probe,   // 0: the identify and settings requests at the line given
  Search,  // 1: the six serial rates with the three parities, until the module answers
  Watch,   // any other value: nothing is sent, the port is only watched
};
Finding FindingOf(const ModuleProfile& profile);

constexpr int kPassWaitMs = 500;      // between the worker's passes: how often it looks
constexpr int kRefreshDelayMs = 100;  // from a lost port to the report that the list is stale

// Why the worker gave the port up.
enum class GiveUp {
  Closed,       // the user closed it
  LineRefused,  // the device refused the line settings
  Lost,         // the device went away
};

class SessionListener {
 public:
  virtual ~SessionListener() = default;
  // A search pass begins; each combination before it is tried (the line is then the step's);
  // the pass is over (not after the port was given up).
  virtual void OnSearching() = 0;
  virtual void OnSearchStep(const SearchStep& step) = 0;
  virtual void OnSearchOver() = 0;
  // The probe or the search found the module.
  virtual void OnFound(const proto::Identity& identity, const proto::Record& settings) = 0;
  // The user's exchanges: their results (the identity or settings only with Error::None).
  virtual void OnIdentity(Error error, const proto::Identity& identity) = 0;
  virtual void OnSettings(Error error, const proto::Record& settings) = 0;
  virtual void OnWriteSent() = 0;
  // A write's result, verified by reading the settings back (WriteResult::held); line is the line
  // in use after it (it follows the module). Also for a port lost once the write request went
  // out (Error::PortLost, then OnGivenUp), since the module may hold the values.
  virtual void OnWritten(const WriteResult& result, const Line& line) = 0;
  // One of the user's exchanges is over and the next may be asked for.
  virtual void OnCommandDone() = 0;
  // The port is closed and the session is over.
  virtual void OnGivenUp(GiveUp why) = 0;
  // A while after a lost port: the system's port list has most likely changed.
  virtual void OnPortsChanged() = 0;
};

class ModuleSession {
 public:
  // serial, clock and listener must outlive the session.
  ModuleSession(SerialLibrary& serial, Clock& clock, SessionListener& listener);
  // Ends the worker (Close, Join).
  ~ModuleSession();
  ModuleSession(const ModuleSession&) = delete;
  ModuleSession& operator=(const ModuleSession&) = delete;

  // Opens the port and starts the worker, which sets the line and finds the module as the
  // profile asks. A session that runs is ended first. OpenFailed (openFailure() says why) or None.
  Error Open(int port, const Line& line, const ModuleProfile& profile, const Options& options = {});
  // Asks the worker to give the port up (GiveUp::Closed); its waits end at once, a wait for bytes
  // too.
  void Close();
  // Ends every wait and waits for the worker to end; no listener call comes after it.
  void Join();

  // From a successful Open until the port is given up or closed.
  bool isOpen() const { return open_.load(); }
  // From a successful Open until the worker has ended.
  bool running() const { return running_.load(); }
  const SerialLibrary::OpenFailure& openFailure() const { return openFailure_; }

  // Hand an exchange to the worker, which runs it between its own and reports its result. False
  // when no worker holds the port.
  bool ReadIdentity();
  bool ReadSettings();
  bool Write(const proto::Record& values);

 private:
  enum class PassEnd { Next, Stop };
  struct Command {
    enum class Kind { Identity, Settings, Write } kind;
    proto::Record values{};
  };

  bool Queue(const Command& command);
  void WakeWaits();
  void Work();
  bool Wait(int ms);
  PassEnd ProbePass(bool& found);
  PassEnd SearchPass(bool& found);
  bool BeforeStep(const SearchStep& step);
  PassEnd WatchPass();
  PassEnd RunCommands();
  PassEnd Run(const Command& command);
  // What ends the worker: a lost port, or a stop (a close, or the port given up already).
  static bool Ends(Error error);
  PassEnd EndOn(Error error);
  void Give(GiveUp why);
  void LosePort();

  SerialLibrary& serial_;
  Clock& clock_;
  SessionListener& listener_;
  ModuleProfile profile_;
  Finding finding_ = Finding::Probe;
  Line line_;
  std::unique_ptr<ModuleLink> link_;  // the worker's alone while it runs
  std::thread worker_;
  std::atomic<bool> open_{false};     // the run flag
  std::atomic<bool> running_{false};  // the worker runs
  std::atomic<bool> joining_{false};  // the worker is being joined: every wait ends
  bool givenUp_ = false;              // the worker's own: it has closed the port
  std::mutex commandMutex_;           // guards the two members below
  std::deque<Command> commands_;
  bool acceptCommands_ = false;
  std::atomic<bool> commandPending_{false};
  std::atomic<int> port_{-1};  // the open port, for waking its waits
  SerialLibrary::OpenFailure openFailure_;
};

}  // namespace modlink
