#include "link/ModuleSession.h"

namespace modlink {

Finding FindingOf(const ModuleProfile& profile) {
  switch (profile.search) {
    case 0: return Finding::Probe;
    case 1: return Finding::Search;
    default: return Finding::Watch;
  }
}

ModuleSession::ModuleSession(SerialLibrary& serial, Clock& clock, SessionListener& listener)
    : serial_(serial), clock_(clock), listener_(listener) {}

ModuleSession::~ModuleSession() { Join(); }

Error ModuleSession::Open(int port, const Line& line, const ModuleProfile& profile,
                          const Options& options) {
  Join();
  profile_ = profile;
  finding_ = FindingOf(profile);
  line_ = line;
  Options o = options;
  o.stop = [this, also = options.stop] { return !open_.load() || (also && also()); };
  link_ = std::make_unique<ModuleLink>(serial_, clock_, profile_, o);
  const Error error = link_->Open(port);
  openFailure_ = link_->openFailure();
  if (error != Error::None) {
    link_.reset();
    return error;
  }
  port_.store(port);
  joining_.store(false);
  givenUp_ = false;
  open_.store(true);
  {
    std::lock_guard<std::mutex> lock(commandMutex_);
    acceptCommands_ = true;
  }
  running_.store(true);
  worker_ = std::thread([this] {
    Work();
    running_.store(false);
  });
  return Error::None;
}

void ModuleSession::Close() {
  open_.store(false);
  WakeWaits();
}

void ModuleSession::Join() {
  open_.store(false);
  joining_.store(true);
  WakeWaits();
  if (worker_.joinable()) worker_.join();
  link_.reset();
}

// Every wait of the worker looks at its stop condition again: on the clock, and for bytes.
void ModuleSession::WakeWaits() {
  clock_.Wake();
  const int port = port_.load();
  if (port >= 0) serial_.Wake(port);
}

// ---- The user's exchanges -----------------------------------------------------------------------

bool ModuleSession::Queue(const Command& command) {
  {
    std::lock_guard<std::mutex> lock(commandMutex_);
    if (!acceptCommands_ || !open_.load()) return false;
    commands_.push_back(command);
    commandPending_.store(true);
  }
  clock_.Wake();  // the worker's pause between passes ends for it
  return true;
}

bool ModuleSession::ReadIdentity() { return Queue({Command::Kind::Identity}); }
bool ModuleSession::ReadSettings() { return Queue({Command::Kind::Settings}); }
bool ModuleSession::Write(const proto::Record& values) {
  return Queue({Command::Kind::Write, values});
}

ModuleSession::PassEnd ModuleSession::RunCommands() {
  for (;;) {
    Command command;
    {
      std::lock_guard<std::mutex> lock(commandMutex_);
      if (commands_.empty()) {
        commandPending_.store(false);
        return PassEnd::Next;
      }
      command = commands_.front();
      commands_.pop_front();
    }
    if (Run(command) == PassEnd::Stop) return PassEnd::Stop;
    listener_.OnCommandDone();
  }
}

ModuleSession::PassEnd ModuleSession::Run(const Command& command) {
  switch (command.kind) {
    case Command::Kind::Identity: {
      // Any reply is an identity reply: its first bytes are not defined, and a short one is
      // legitimate.
      proto::Identity identity;
      const Error error = link_->Identify(identity);
      if (Ends(error)) return EndOn(error);
      listener_.OnIdentity(error, identity);
      break;
    }
    case Command::Kind::Settings: {
      proto::Record settings{};
      const Error error = link_->ReadSettings(settings);
      if (Ends(error)) return EndOn(error);
      listener_.OnSettings(error, settings);
      break;
    }
    case Command::Kind::Write: {
      bool sent = false;
      const WriteResult result = link_->WriteVerified(command.values, [this, &sent] {
        sent = true;
        listener_.OnWriteSent();
      });
      // A port lost once the request went out: the module may hold the values, which is told
      // before the port is given up.
      if (result.error == Error::PortLost && sent) listener_.OnWritten(result, link_->line());
      if (Ends(result.error)) return EndOn(result.error);
      listener_.OnWritten(result, link_->line());
      break;
    }
  }
  return PassEnd::Next;
}

// ---- The worker ---------------------------------------------------------------------------------

bool ModuleSession::Wait(int ms) {
  return clock_.WaitMs(ms, [this] { return !open_.load() || commandPending_.load(); });
}

void ModuleSession::Work() {
  bool found = false;
  for (;;) {
    if (!open_.load()) {
      Give(GiveUp::Closed);
      return;
    }
    if (commandPending_.load()) {
      if (RunCommands() == PassEnd::Stop) return;
      continue;
    }
    PassEnd end = PassEnd::Next;
    if (found || finding_ == Finding::Watch) {
      end = WatchPass();
    } else if (finding_ == Finding::Probe) {
      end = ProbePass(found);
    } else {
      end = SearchPass(found);
    }
    if (end == PassEnd::Stop) return;
    Wait(kPassWaitMs);
  }
}

// The line is set again at every pass, and the module probed, until it answers.
ModuleSession::PassEnd ModuleSession::ProbePass(bool& found) {
  const Error lineError = link_->SetLine(line_);
  if (Ends(lineError)) return EndOn(lineError);
  if (lineError != Error::None) {
    Give(GiveUp::LineRefused);  // refused while the device is there
    return PassEnd::Stop;
  }
  if (!open_.load()) return EndOn(Error::Stopped);
  proto::Identity identity;
  proto::Record settings{};
  const Error error = link_->Probe(identity, settings);
  if (error == Error::None) {
    found = true;
    listener_.OnFound(identity, settings);
    return PassEnd::Next;
  }
  return Ends(error) ? EndOn(error) : PassEnd::Next;
}

ModuleSession::PassEnd ModuleSession::SearchPass(bool& found) {
  listener_.OnSearching();
  proto::Identity identity;
  proto::Record settings{};
  const Error error = link_->Search(identity, settings,
                                    [this](const SearchStep& step) { return BeforeStep(step); });
  if (!givenUp_) listener_.OnSearchOver();
  if (error == Error::None) {
    found = true;
    listener_.OnFound(identity, settings);
    return PassEnd::Next;
  }
  if (Ends(error)) return EndOn(error);
  if (error == Error::LineNotSet) {
    Give(GiveUp::LineRefused);
    return PassEnd::Stop;
  }
  return PassEnd::Next;  // no combination answered: the next pass starts over
}

// Before each combination of the search: the user's exchanges go first; false ends the search.
bool ModuleSession::BeforeStep(const SearchStep& step) {
  if (!open_.load()) return false;
  if (commandPending_.load() && RunCommands() == PassEnd::Stop) return false;
  if (!open_.load()) return false;
  listener_.OnSearchStep(step);
  return true;
}

// The presence test: nothing is sent.
ModuleSession::PassEnd ModuleSession::WatchPass() {
  if (link_->Present()) return PassEnd::Next;
  LosePort();
  return PassEnd::Stop;
}

bool ModuleSession::Ends(Error error) {
  return error == Error::PortLost || error == Error::Stopped;
}

ModuleSession::PassEnd ModuleSession::EndOn(Error error) {
  if (error == Error::PortLost) {
    LosePort();
  } else if (!givenUp_) {
    Give(GiveUp::Closed);
  }
  return PassEnd::Stop;
}

// Closes the port, drops the exchanges that wait, and tells why.
void ModuleSession::Give(GiveUp why) {
  port_.store(-1);
  link_->Close();
  givenUp_ = true;
  {
    std::lock_guard<std::mutex> lock(commandMutex_);
    acceptCommands_ = false;
    commands_.clear();
    commandPending_.store(false);
  }
  open_.store(false);
  listener_.OnGivenUp(why);
}

// The device has gone: the port is given up, and a while later the port list, which has most
// likely lost the device, is reported stale.
void ModuleSession::LosePort() {
  Give(GiveUp::Lost);
  clock_.WaitMs(kRefreshDelayMs, [this] { return joining_.load(); });
  listener_.OnPortsChanged();
}

}  // namespace modlink
