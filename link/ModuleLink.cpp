#include "link/ModuleLink.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "link/ReplyShape.h"

namespace modlink {
namespace {

constexpr int kWriteReplyWaitMs = 1000;  // for the reply to a write
constexpr int kWriteLineWaitMs = 1000;   // before the line follows the module's new rate
// Fast collection: a settings record is whole once the line has then been quiet this long, and
// at least three characters' time: USB-serial adapters pass bytes on in bursts up to 16 ms apart.
constexpr int kQuietMinMs = 25;
constexpr int kQuietChars = 3;
// The quick round of a search allows a module this long to begin its reply, plus the reply's
// time on the line.
constexpr int kQuickReplyDelayMs = 200;
// Write answers owed at most, as a read back counts them: a module that leaves more unanswered
// makes every read back longer, not surer.
constexpr int kMaxOwedWrites = 3;

// Moves the line to the serial rate and parity that a module's settings name, each where it lies
// in its table. False when either does not.
bool LineOfSettings(const proto::Record& settings, Line& line) {
  const bool rateKnown = settings[proto::kRatePos] < kRateCount;
  const bool parityKnown = settings[proto::kParityPos] < kParityCount;
  if (rateKnown) line.baud = kRates[settings[proto::kRatePos]];
  if (parityKnown) line.parity = settings[proto::kParityPos];
  return rateKnown && parityKnown;
}

}  // namespace

const char* ErrorName(Error error) {
  switch (error) {
    case Error::None: return "ok";
    case Error::OpenFailed: return "port not opened";
    case Error::LineNotSet: return "line not set";
    case Error::NoReply: return "no reply";
    case Error::ShortReply: return "short reply";
    case Error::NotVerified: return "write not verified";
    case Error::SendFailed: return "request not sent";
    case Error::PortLost: return "port lost";
    case Error::Stopped: return "stopped";
    case Error::NotOpen: return "port not open";
    case Error::BadRequest: return "request not possible with this profile";
  }
  return "unknown";
}

ModuleLink::ModuleLink(SerialLibrary& serial, Clock& clock, const ModuleProfile& profile,
                       Options options)
    : serial_(serial), profile_(profile), options_(std::move(options)),
      io_(serial, clock, options_.stop) {}

ModuleLink::~ModuleLink() { Close(); }

Error ModuleLink::Open(int port) {
  Close();
  if (serial_.Open(port) != 0) {
    openFailure_ = serial_.LastOpenFailure(port);
    serial_.Close(port);
    return Error::OpenFailed;
  }
  openFailure_ = SerialLibrary::OpenFailure();
  port_ = port;
  io_.SetPort(port);
  return Error::None;
}

Error ModuleLink::Open(int port, const Line& line) {
  Error error = Open(port);
  if (error == Error::None) error = SetLine(line);
  if (error != Error::None) Close();
  return error;
}

void ModuleLink::Close() {
  if (port_ >= 0) serial_.Close(port_);
  port_ = -1;
  io_.SetPort(-1);
}

Error ModuleLink::Gone(Error otherwise) {
  return exch::Gone(io_) ? Error::PortLost : otherwise;
}

Error ModuleLink::SetLine(const Line& line) {
  if (port_ < 0) return Error::NotOpen;
  SerialParams codes;
  if (!LineCodes(line, codes)) return Error::LineNotSet;
  if (serial_.SetLine(port_, codes.baudCode, codes.Mode()) != 0) return Gone(Error::LineNotSet);
  line_ = line;
  if (options_.trace) options_.trace({TraceEvent::Kind::LineSet, nullptr, 0, line_});
  return Error::None;
}

exch::Options ModuleLink::ExchangeOptions() const {
  exch::Options o;
  o.drainQuietMs = QuietMs();
  if (options_.trace) {
    o.trace = [this](exch::Direction d, const uint8_t* bytes, int count) {
      const auto kind =
          d == exch::Direction::Sent ? TraceEvent::Kind::Sent : TraceEvent::Kind::Received;
      options_.trace({kind, bytes, count, line_});
    };
  }
  return o;
}

int ModuleLink::QuietMs() const {
  return std::max(kQuietMinMs, static_cast<int>(std::ceil(kQuietChars * CharMs(line_))));
}

ModuleLink::Waits ModuleLink::QuickWaits(int replyBytes) const {
  const double charMs = CharMs(line_);
  return {kQuickReplyDelayMs + static_cast<int>(std::ceil(replyBytes * charMs)), 0,
          kQuickReplyDelayMs + static_cast<int>(std::ceil(charMs))};
}

// An identity reply is any reply but the late answer to another request; a settings or write
// reply holds a settings record. Bytes that begin another request's late answer are dropped once
// their end is known. With fast collection a reply ends at once when its shape leaves no doubt
// that it is whole, else once the line is quiet after a record.
void ModuleLink::SetCollection(exch::Options& o, Reply kind, int firstByteMs) const {
  const proto::Asked asked = kind == Reply::Identity ? proto::Asked::Identify
                             : kind == Reply::Write  ? proto::Asked::Write
                                                     : proto::Asked::Settings;
  const ModuleProfile* p = &profile_;
  o.stale = [p, asked](const exch::Reply& r) {
    return proto::StaleBytes(*p, asked, r.bytes, r.count);
  };
  if (kind == Reply::Identity) {
    o.accept = [p, asked](const exch::Reply& r) {
      return r.count > 0 && !proto::StartsAsOtherAnswer(*p, asked, r.bytes, r.count);
    };
  } else {
    // A record with a code outside the tables is noise that happens to carry the tag.
    o.accept = [p, asked](const exch::Reply& r) {
      proto::Record record;
      return !proto::StartsAsOtherAnswer(*p, asked, r.bytes, r.count) &&
             proto::FindSettings(*p, r.bytes, r.count, record) && proto::InTables(record);
    };
  }
  if (!options_.fast) return;
  o.whole = [p, asked](const exch::Reply& r) {
    return !proto::StartsAsOtherAnswer(*p, asked, r.bytes, r.count) &&
           proto::WholeByShape(*p, asked, r.bytes, r.count);
  };
  if (kind != Reply::Identity) {
    o.complete = o.accept;
    o.quietMs = QuietMs();
  }
  o.firstByteMs = firstByteMs;
}

Task<Error> ModuleLink::Exchange(const proto::Bytes& request, Reply kind, const Waits& waits,
                                 exch::Reply& reply) {
  if (port_ < 0) co_return Error::NotOpen;
  if (io_.Stopping()) co_return Error::Stopped;
  exch::Options o = ExchangeOptions();
  SetCollection(o, kind, waits.firstByteMs);
  switch (co_await exch::Run(io_, request, waits.first, reply, o, waits.retry)) {
    case exch::Outcome::Reply: co_return Error::None;
    case exch::Outcome::Lost: co_return Error::PortLost;
    case exch::Outcome::Stopped: co_return Error::Stopped;
    case exch::Outcome::NoReply: break;
  }
  co_return reply.count > 0 ? Error::ShortReply : Error::NoReply;
}

Task<Error> ModuleLink::IdentifyTask(proto::Identity& out) {
  co_return co_await IdentifyTask(out, {exch::kIdentifyWaitMs, exch::kRetryWaitMs, 0});
}

Task<Error> ModuleLink::IdentifyOnceTask(proto::Identity& out, int windowMs) {
  co_return co_await IdentifyTask(out, {windowMs, 0, 0});
}

Task<Error> ModuleLink::IdentifyTask(proto::Identity& out, const Waits& waits) {
  exch::Reply reply;
  const Error error =
      co_await Exchange(proto::BuildIdentifyRequest(profile_), Reply::Identity, waits, reply);
  if (error == Error::None) out = proto::DecodeIdentity(reply.bytes, reply.count);
  co_return error;
}

Task<Error> ModuleLink::ReadSettingsTask(proto::Record& out) {
  co_return co_await ReadSettingsTask(out, {exch::kSettingsWaitMs, exch::kRetryWaitMs, 0});
}

Task<Error> ModuleLink::ReadSettingsTask(proto::Record& out, const Waits& waits) {
  exch::Reply reply;
  const Error error =
      co_await Exchange(proto::BuildSettingsRequest(profile_), Reply::Settings, waits, reply);
  if (error == Error::None) proto::FindSettings(profile_, reply.bytes, reply.count, out);
  co_return error;
}

Task<Error> ModuleLink::ProbeTask(proto::Identity& identity, proto::Record& settings,
                                  bool* identified) {
  const Error error = co_await IdentifyTask(identity);
  if (identified != nullptr) *identified = error == Error::None;
  if (error != Error::None) co_return error;
  co_return co_await ReadSettingsTask(settings);
}

Task<WriteResult> ModuleLink::WriteTask(const proto::Record& values,
                                        const std::function<void()>& onSent) {
  WriteResult result;
  if (port_ < 0) {
    result.error = Error::NotOpen;
    co_return result;
  }
  const proto::Bytes request = proto::BuildWriteRequest(profile_, values);
  // A code outside the tables would be sent as it is: no module setting stands behind it.
  if (request.empty() || !proto::InTables(values)) {
    result.error = Error::BadRequest;
    co_return result;
  }
  exch::Options o = ExchangeOptions();
  switch (co_await exch::Send(io_, request, o)) {
    case exch::Sent::Whole: break;
    case exch::Sent::Short: result.error = Error::SendFailed; co_return result;
    case exch::Sent::Lost: result.error = Error::PortLost; co_return result;
    case exch::Sent::Stopped: result.error = Error::Stopped; co_return result;
  }
  if (onSent) onSent();

  SetCollection(o, Reply::Write, 0);
  exch::Reply reply;
  const exch::Outcome outcome = co_await exch::Collect(io_, kWriteReplyWaitMs, reply, o);
  if (outcome == exch::Outcome::Stopped || outcome == exch::Outcome::Lost) {
    result.error = outcome == exch::Outcome::Stopped ? Error::Stopped : Error::PortLost;
    co_return result;
  }
  result.replied = outcome == exch::Outcome::Reply &&
                   proto::FindSettings(profile_, reply.bytes, reply.count, result.reported);

  // The line follows the module: to what it reports, or to what was asked when it was silent.
  Line next = line_;
  LineOfSettings(result.replied ? result.reported : values, next);
  // A module moving to another rate or parity is given time to do so; with the full waits it is
  // given that time always.
  const bool moves = next.baud != line_.baud || next.parity != line_.parity;
  if ((moves || !options_.fast) && !co_await io_.Sleep(kWriteLineWaitMs)) {
    result.error = Error::Stopped;
    co_return result;
  }
  const Error lineError = SetLine(next);
  result.lineSet = lineError == Error::None;

  if (lineError == Error::PortLost) {
    result.error = Error::PortLost;
  } else if (!result.replied) {
    result.error = reply.count > 0 ? Error::ShortReply : Error::NoReply;
  } else if (result.reported != values) {
    result.error = Error::NotVerified;
  } else {
    result.error = lineError;
  }
  co_return result;
}

Task<WriteResult> ModuleLink::WriteVerifiedTask(const proto::Record& values,
                                                const std::function<void()>& onSent) {
  WriteResult result = co_await WriteTask(values, onSent);
  switch (result.error) {
    case Error::None:
    case Error::NoReply:      // a silent module may still have taken the settings:
    case Error::ShortReply:   // reading them back tells;
    case Error::NotVerified:  // and what one that answered otherwise holds
      break;
    default:  // the port lost, stopped, the line not set after a verified answer, ...
      co_return result;
  }
  const Error answered = result.error;
  // The write's answer did not come within its wait: it is owed, and may come, as late as it is,
  // in any later request's window, with the values sent whatever the module holds; so may those
  // of earlier writes on this port. Each owed answer is one reply: the settings are read until
  // one more replies in a row than answers are owed agree, which cannot all be owed answers.
  // Replies that differ from those were owed answers, which have come.
  if (answered == Error::NoReply || answered == Error::ShortReply) {
    io_.owedWrites = std::min(io_.owedWrites + 1, kMaxOwedWrites);
  }
  const int owed = io_.owedWrites;
  Error error = co_await ReadSettingsTask(result.held);
  std::vector<proto::Record> replies{result.held};
  int agreeing = 1;
  while (error == Error::None && agreeing <= owed) {
    if (static_cast<int>(replies.size()) >= 3 * owed + 2) {
      error = Error::NotVerified;  // the replies never settle
      break;
    }
    proto::Record again{};
    error = co_await ReadSettingsTask(again);
    if (error != Error::None) break;
    replies.push_back(again);
    agreeing = again == result.held ? agreeing + 1 : 1;
    result.held = again;
  }
  if (error == Error::None) {
    const auto came = std::count_if(replies.begin(), replies.end(),
                                    [&](const proto::Record& r) { return r != result.held; });
    io_.owedWrites = std::max(0, owed - static_cast<int>(came));
    // Each owed answer that came put the replies after it one request behind: the answers to
    // the last settings requests may still be on their way, and the next request waits them out.
    if (came > 0) {
      io_.owedUntil = std::max(io_.owedUntil, io_.NowMs() + exch::kSettingsWaitMs);
      io_.owedAll = true;
    }
  }
  if (error != Error::None) {
    result.error = answered == Error::NotVerified ? answered : error;
    co_return result;
  }
  result.readBack = true;
  result.error = answered != Error::NotVerified && result.held == values ? Error::None
                                                                          : Error::NotVerified;
  co_return result;
}

Task<Error> ModuleLink::SearchTask(proto::Identity& identity, proto::Record& settings,
                                   const SearchHook& hook) {
  if (port_ < 0) co_return Error::NotOpen;
  const int rounds = options_.fast ? 2 : 1;
  for (int round = 1; round <= rounds; ++round) {
    const Error error = co_await SearchRound(round, rounds, identity, settings, hook);
    if (error != Error::NoReply) co_return error;
  }
  co_return Error::NoReply;
}

// One round over the 18 combinations. The last round waits kSearchRateWaitMs before each rate and
// gives each request its full waits and its second try; a quick round before it gives each
// request one try with a short window and does not wait between rates.
Task<Error> ModuleLink::SearchRound(int round, int rounds, proto::Identity& identity,
                                    proto::Record& settings, const SearchHook& hook) {
  const bool quick = round < rounds;
  int index = 0;
  for (int rate = 0; rate < kRateCount; ++rate) {
    if (!quick && !co_await io_.Sleep(kSearchRateWaitMs)) co_return Error::Stopped;
    for (int parity = 0; parity < kParityCount; ++parity) {
      const SearchStep step{++index, round, rounds, Line{kRates[rate], 8, parity, 1}};
      if (hook && !hook(step)) co_return Error::Stopped;
      const Error lineError = SetLine(step.line);
      if (lineError != Error::None) co_return lineError;
      const Error idError = quick ? co_await IdentifyTask(identity, QuickWaits(proto::kIdReplySize))
                                  : co_await IdentifyTask(identity);
      if (idError == Error::PortLost || idError == Error::Stopped) co_return idError;
      if (idError != Error::None) continue;
      const int settingsBytes = profile_.headCount + 1 + proto::kSettingCount;
      Error error = quick ? co_await ReadSettingsTask(settings, QuickWaits(settingsBytes))
                          : co_await ReadSettingsTask(settings);
      if (error == Error::None) error = co_await ConfirmFound(identity, settings);
      if (error == Error::None || error == Error::PortLost || error == Error::Stopped)
        co_return error;
    }
  }
  co_return Error::NoReply;
}

// A module answers at its own serial rate and parity, and its settings name them. Answers whose
// settings name another line came late, from a combination tried before: the module is asked
// again, with the full waits, at the line it names.
Task<Error> ModuleLink::ConfirmFound(proto::Identity& identity, proto::Record& settings) {
  Line named = line_;
  if (!LineOfSettings(settings, named) || named == line_) co_return Error::None;
  // The settings name a line of the table that is not this one.
  const Error lineError = SetLine(named);
  if (lineError != Error::None) co_return lineError == Error::PortLost ? lineError : Error::NoReply;
  proto::Identity id;
  proto::Record again{};
  const Error error = co_await ProbeTask(id, again);
  if (error != Error::None) co_return error;
  Line confirmed = line_;
  if (LineOfSettings(again, confirmed) && confirmed != line_) co_return Error::NoReply;
  identity = id;
  settings = again;
  co_return Error::None;
}

bool ModuleLink::Present() { return port_ >= 0 && !exch::Gone(io_); }

}  // namespace modlink
