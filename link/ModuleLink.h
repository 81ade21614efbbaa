#pragma once
// One module on one serial port: open the port with its line settings, identify the module, read
// and write its settings, search its serial rate and parity, and test that it is still there.
// Each operation returns a typed result that says what failed. No widgets, no printing: the
// window and the command-line tool are both built on it.
//
// A ModuleLink is used from one thread at a time; whoever shares a port between threads
// serialises whole operations. The waits are those of the protocol (1000 ms for an identity
// reply, 700 ms for settings, one retry after 700 ms, 1000 ms for a write's reply and 1000 ms
// more before the line follows the module). With fast collection (Options::fast, what both
// programs use unless told --full-waits) they are the longest a reply may take: an exchange ends
// as soon as its reply is whole (an identity reply of 48 bytes; a settings record followed by a
// quiet line), a write waits before the line follows only when the module moves to another rate
// or parity, and a search first makes a quick round with short windows.
//
// Each operation is written once, as a task (the ...Task functions) that waits through the link's
// PortIo. The plain functions run their task to its end on the calling thread; an event loop runs
// the tasks of many links at once (EventLoop).
#include <cstdint>
#include <functional>
#include <string>

#include "config/ModuleProfile.h"
#include "link/Clock.h"
#include "link/Exchange.h"
#include "link/Line.h"
#include "link/PortIo.h"
#include "link/Protocol.h"
#include "link/SerialLibrary.h"
#include "link/SerialParams.h"
#include "link/Task.h"

namespace modlink {

enum class Error {
  None,
  OpenFailed,   // the port could not be opened (openFailure() says why)
  LineNotSet,   // the device refused the line settings
  NoReply,      // nothing came back
  ShortReply,   // bytes came back, but no settings record among them
  NotVerified,  // a write was answered with other settings than those sent
  SendFailed,   // the request could not be written whole
  PortLost,     // the device went away (unplugged, hung up)
  Stopped,      // the caller's stop condition ended a wait
  NotOpen,      // no port is open
  BadRequest,   // the profile cannot carry the request (a header too long for a write)
};
// A short English name for scripts and logs: "no reply", "port lost", ...
const char* ErrorName(Error error);

// What a trace sees: a request written, bytes read, or the line set.
struct TraceEvent {
  enum class Kind { Sent, Received, LineSet } kind;
  const uint8_t* bytes = nullptr;
  int count = 0;
  Line line;  // the line in use (for LineSet: the line just set)
};
using Trace = std::function<void(const TraceEvent&)>;

struct Options {
  bool fast = false;  // fast collection; false: the protocol's full waits
  // Ends every wait early, and keeps a request that is not yet sent from going out; the
  // operation then gives Stopped.
  Clock::StopFn stop;
  Trace trace;
};

struct WriteResult {
  Error error = Error::None;  // None only when the module reported exactly what was sent
  bool replied = false;       // a settings record came back
  proto::Record reported{};   // what it reported, when it replied
  bool lineSet = false;       // the line follows the module's new rate and parity
  // A verified write (WriteVerified) reads the settings back: whether that was answered, and
  // what the module holds. Only these are the module's settings after a write.
  bool readBack = false;
  proto::Record held{};
};

// One combination of a search: its place (1..18) in its round, the round (1..rounds) and its
// line.
struct SearchStep {
  int index = 0;
  int round = 1;
  int rounds = 1;
  Line line;
};
// Called before each combination is tried; returning false ends the search with Stopped.
using SearchHook = std::function<bool(const SearchStep&)>;
constexpr int kSearchCombinations = kRateCount * kParityCount;
constexpr int kSearchRateWaitMs = 500;  // before each rate of the search

class ModuleLink {
 public:
  ModuleLink(SerialLibrary& serial, Clock& clock, const ModuleProfile& profile,
             Options options = {});
  // Closes the port if it was opened here.
  ~ModuleLink();
  ModuleLink(const ModuleLink&) = delete;
  ModuleLink& operator=(const ModuleLink&) = delete;

  // Opens the port, leaving its line as it is until SetLine. OpenFailed, with what made it fail
  // kept; the serial library's close is called after a failed open too.
  Error Open(int port);
  // Opens the port and sets the line: OpenFailed, LineNotSet or PortLost; on a failure to set
  // the line the port is closed again.
  Error Open(int port, const Line& line);
  void Close();
  bool isOpen() const { return port_ >= 0; }
  int port() const { return port_; }
  const Line& line() const { return line_; }
  const SerialLibrary::OpenFailure& openFailure() const { return openFailure_; }

  // Sets the line: LineNotSet, or PortLost when the device has gone.
  Error SetLine(const Line& line);
  // The identity request: any reply counts but one that begins as the answer to another request
  // (its first bytes are not defined, and a short one is legitimate).
  Error Identify(proto::Identity& out) { return io_.RunBlocking(IdentifyTask(out)); }
  Task<Error> IdentifyTask(proto::Identity& out);
  // One identify request that waits at most windowMs, with no second try: whether a module
  // answers at all, for a watch that asks often.
  Task<Error> IdentifyOnceTask(proto::Identity& out, int windowMs = exch::kIdentifyWaitMs);
  // The settings request: only a settings record counts.
  Error ReadSettings(proto::Record& out) { return io_.RunBlocking(ReadSettingsTask(out)); }
  Task<Error> ReadSettingsTask(proto::Record& out);
  // The identify request, then the settings request: None only when both were answered, the
  // settings with a settings record. Line noise, or a module forwarding radio traffic, answers the
  // identify request too. identified, when given, tells whether the identify request was answered.
  Error Probe(proto::Identity& identity, proto::Record& settings, bool* identified = nullptr) {
    return io_.RunBlocking(ProbeTask(identity, settings, identified));
  }
  Task<Error> ProbeTask(proto::Identity& identity, proto::Record& settings,
                        bool* identified = nullptr);
  // Writes the settings and checks the module's reply against them; then, after the wait,
  // moves the line to the serial rate and parity that the module reported, or to the requested
  // ones when it did not answer. onSent runs once the request is on the line.
  WriteResult Write(const proto::Record& values, const std::function<void()>& onSent = {}) {
    return io_.RunBlocking(WriteTask(values, onSent));
  }
  Task<WriteResult> WriteTask(const proto::Record& values, const std::function<void()>& onSent);
  // Write, then the settings read back: None only when the module answered the write with what
  // was sent (or not at all) and then holds exactly that. A module that answers the write with
  // the values sent but keeps its old ones is NotVerified, and so is one that answers with other
  // settings; the settings read back (held) tell what it holds.
  WriteResult WriteVerified(const proto::Record& values, const std::function<void()>& onSent = {}) {
    return io_.RunBlocking(WriteVerifiedTask(values, onSent));
  }
  Task<WriteResult> WriteVerifiedTask(const proto::Record& values,
                                      const std::function<void()>& onSent);
  // Tries the six rates with the three parities (8 data bits, 1 stop bit), waiting
  // kSearchRateWaitMs before each rate, until the module answers both requests. With fast
  // collection a quick round goes first: one try of each request with a short window, no wait
  // between rates. Answers whose settings name another serial rate or parity than the line's
  // came late, from a combination tried before: the module is then asked at the line that it
  // names. NoReply when no combination answered; the line then stays at the last one tried.
  Error Search(proto::Identity& identity, proto::Record& settings, const SearchHook& hook = {}) {
    return io_.RunBlocking(SearchTask(identity, settings, hook));
  }
  Task<Error> SearchTask(proto::Identity& identity, proto::Record& settings,
                         const SearchHook& hook);
  // The presence test: true while the device is there. Sends nothing.
  bool Present();

  // The port's waits, for whoever runs this link's tasks.
  PortIo& io() { return io_; }

 private:
  enum class Reply { Identity, Settings, Write };
  // How long an exchange waits: its first try, its second (0: none), and with fast collection
  // how long the first byte may take (0: the whole wait).
  struct Waits {
    int first, retry, firstByteMs;
  };
  Task<Error> IdentifyTask(proto::Identity& out, const Waits& waits);
  Task<Error> ReadSettingsTask(proto::Record& out, const Waits& waits);
  Task<Error> SearchRound(int round, int rounds, proto::Identity& identity,
                          proto::Record& settings, const SearchHook& hook);
  // After answers at a combination of a search: true when they are the module's at this line;
  // otherwise the module is asked at the line its settings name.
  Task<Error> ConfirmFound(proto::Identity& identity, proto::Record& settings);
  Task<Error> Exchange(const proto::Bytes& request, Reply kind, const Waits& waits,
                       exch::Reply& reply);
  // What counts as the reply, and with fast collection when it is whole.
  void SetCollection(exch::Options& o, Reply kind, int firstByteMs) const;
  // The quiet after a settings record that makes it whole, at the line's rate.
  int QuietMs() const;
  // The quick round's windows for a reply of so many bytes at the line's rate.
  Waits QuickWaits(int replyBytes) const;
  Error Gone(Error otherwise);
  exch::Options ExchangeOptions() const;

  SerialLibrary& serial_;
  const ModuleProfile profile_;
  const Options options_;
  PortIo io_;
  int port_ = -1;
  Line line_;
  SerialLibrary::OpenFailure openFailure_;
};

}  // namespace modlink
