#include "link/ModuleLink.h"

#include <algorithm>
#include <cmath>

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

// A settings or write reply counts only when it holds a settings record, anywhere in it.
exch::ReplyTest HoldsSettings(const ModuleProfile& p) {
  return [&p](const exch::Reply& r) {
    proto::Record ignored;
    return proto::FindSettings(p, r.bytes, r.count, ignored);
  };
}

// A request is not sent once the caller's stop condition holds.
bool Stopping(const Options& options) { return options.stop && options.stop(); }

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
    : serial_(serial), clock_(clock), profile_(profile), options_(std::move(options)) {}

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
}

Error ModuleLink::Gone(Error otherwise) {
  return exch::Gone(serial_, port_) ? Error::PortLost : otherwise;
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
  o.stop = options_.stop;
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

void ModuleLink::SetCollection(exch::Options& o, Reply kind, int firstByteMs) const {
  if (kind == Reply::Settings) o.accept = HoldsSettings(profile_);
  if (!options_.fast) return;
  if (kind == Reply::Identity) {
    o.complete = [](const exch::Reply& r) { return proto::IdentityComplete(r.count); };
  } else {
    o.complete = o.accept;
    o.quietMs = QuietMs();
  }
  o.firstByteMs = firstByteMs;
}

Error ModuleLink::Exchange(const proto::Bytes& request, Reply kind, const Waits& waits,
                           exch::Reply& reply) {
  if (port_ < 0) return Error::NotOpen;
  if (Stopping(options_)) return Error::Stopped;
  exch::Options o = ExchangeOptions();
  SetCollection(o, kind, waits.firstByteMs);
  switch (exch::Run(serial_, clock_, port_, request, waits.first, reply, o, waits.retry)) {
    case exch::Outcome::Reply: return Error::None;
    case exch::Outcome::Lost: return Error::PortLost;
    case exch::Outcome::Stopped: return Error::Stopped;
    case exch::Outcome::NoReply: break;
  }
  return reply.count > 0 ? Error::ShortReply : Error::NoReply;
}

Error ModuleLink::Identify(proto::Identity& out) {
  return Identify(out, {exch::kIdentifyWaitMs, exch::kRetryWaitMs, 0});
}

Error ModuleLink::Identify(proto::Identity& out, const Waits& waits) {
  exch::Reply reply;
  const Error error = Exchange(proto::BuildIdentifyRequest(profile_), Reply::Identity, waits, reply);
  if (error == Error::None) out = proto::DecodeIdentity(reply.bytes, reply.count);
  // Any byte is an identity reply: a short one is no failure of its own.
  return error == Error::ShortReply ? Error::None : error;
}

Error ModuleLink::ReadSettings(proto::Record& out) {
  return ReadSettings(out, {exch::kSettingsWaitMs, exch::kRetryWaitMs, 0});
}

Error ModuleLink::ReadSettings(proto::Record& out, const Waits& waits) {
  exch::Reply reply;
  const Error error = Exchange(proto::BuildSettingsRequest(profile_), Reply::Settings, waits, reply);
  if (error == Error::None) proto::FindSettings(profile_, reply.bytes, reply.count, out);
  return error;
}

WriteResult ModuleLink::Write(const proto::Record& values, const std::function<void()>& onSent) {
  WriteResult result;
  if (port_ < 0) {
    result.error = Error::NotOpen;
    return result;
  }
  const proto::Bytes request = proto::BuildWriteRequest(profile_, values);
  if (request.empty()) {
    result.error = Error::BadRequest;
    return result;
  }
  if (Stopping(options_)) {
    result.error = Error::Stopped;
    return result;
  }
  exch::Options o = ExchangeOptions();
  switch (exch::Send(serial_, port_, request, o)) {
    case exch::Sent::Whole: break;
    case exch::Sent::Short: result.error = Error::SendFailed; return result;
    case exch::Sent::Lost: result.error = Error::PortLost; return result;
  }
  if (onSent) onSent();

  SetCollection(o, Reply::Settings, 0);
  exch::Reply reply;
  const exch::Outcome outcome = exch::Collect(serial_, clock_, port_, kWriteReplyWaitMs, reply, o);
  if (outcome == exch::Outcome::Stopped || outcome == exch::Outcome::Lost) {
    result.error = outcome == exch::Outcome::Stopped ? Error::Stopped : Error::PortLost;
    return result;
  }
  result.replied = outcome == exch::Outcome::Reply &&
                   proto::FindSettings(profile_, reply.bytes, reply.count, result.reported);

  // The line follows the module: to what it reports, or to what was asked when it was silent.
  const proto::Record& follow = result.replied ? result.reported : values;
  Line next = line_;
  if (follow[proto::kRatePos] < kRateCount) next.baud = kRates[follow[proto::kRatePos]];
  if (follow[proto::kParityPos] < kParityCount) next.parity = follow[proto::kParityPos];
  // A module moving to another rate or parity is given time to do so; with the full waits it is
  // given that time always.
  const bool moves = next.baud != line_.baud || next.parity != line_.parity;
  if ((moves || !options_.fast) && !clock_.WaitMs(kWriteLineWaitMs, options_.stop)) {
    result.error = Error::Stopped;
    return result;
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
  return result;
}

Error ModuleLink::Search(proto::Identity& identity, proto::Record& settings,
                         const SearchHook& hook) {
  if (port_ < 0) return Error::NotOpen;
  const int rounds = options_.fast ? 2 : 1;
  for (int round = 1; round <= rounds; ++round) {
    const Error error = SearchRound(round, rounds, identity, settings, hook);
    if (error != Error::NoReply) return error;
  }
  return Error::NoReply;
}

// One round over the 18 combinations. The last round waits kSearchRateWaitMs before each rate and
// gives each request its full waits and its second try; a quick round before it gives each
// request one try with a short window and does not wait between rates.
Error ModuleLink::SearchRound(int round, int rounds, proto::Identity& identity,
                              proto::Record& settings, const SearchHook& hook) {
  const bool quick = round < rounds;
  int index = 0;
  for (int rate = 0; rate < kRateCount; ++rate) {
    if (!quick && !clock_.WaitMs(kSearchRateWaitMs, options_.stop)) return Error::Stopped;
    for (int parity = 0; parity < kParityCount; ++parity) {
      const SearchStep step{++index, round, rounds, Line{kRates[rate], 8, parity, 1}};
      if (hook && !hook(step)) return Error::Stopped;
      const Error lineError = SetLine(step.line);
      if (lineError != Error::None) return lineError;
      const Error idError = quick ? Identify(identity, QuickWaits(proto::kIdReplySize))
                                  : Identify(identity);
      if (idError == Error::PortLost || idError == Error::Stopped) return idError;
      if (idError != Error::None) continue;
      const int settingsBytes = profile_.headCount + 1 + proto::kSettingCount;
      const Error error = quick ? ReadSettings(settings, QuickWaits(settingsBytes))
                                : ReadSettings(settings);
      if (error == Error::None || error == Error::PortLost || error == Error::Stopped) return error;
    }
  }
  return Error::NoReply;
}

bool ModuleLink::Present() { return port_ >= 0 && !exch::Gone(serial_, port_); }

}  // namespace modlink
