#include "link/Exchange.h"

#include <algorithm>

namespace exch {
namespace {

bool Accepted(const Options& options, const Reply& reply) {
  return options.accept ? options.accept(reply) : reply.count > 0;
}

// Appends what has arrived to the reply; false when the read failed.
bool ReadMore(SerialLibrary& serial, int port, Reply& reply, const Options& options) {
  const int room = kReadMax - reply.count;
  if (room <= 0) return true;
  const int n = serial.Read(port, reply.bytes + reply.count, room);
  if (n < 0) return false;
  const int got = std::min(n, room);
  if (got > 0 && options.trace) options.trace(Direction::Received, reply.bytes + reply.count, got);
  reply.count += got;
  return true;
}

// Reads as bytes come until the reply is whole, no first byte came in time, or the wait is over.
// False when a read or the wait for bytes failed.
bool CollectFast(SerialLibrary& serial, Clock& clock, int port, int waitMs, Reply& reply,
                 const Options& options, bool& stopped) {
  const int64_t start = clock.NowMs();
  const int64_t deadline = start + waitMs;
  int64_t last = start;  // when the last bytes came
  for (;;) {
    const int before = reply.count;
    if (!ReadMore(serial, port, reply, options)) return false;
    const int64_t now = clock.NowMs();
    if (reply.count > before) last = now;
    if (reply.count >= kReadMax) return true;  // nothing more fits
    const bool whole = options.complete(reply);
    if (whole && now - last >= options.quietMs) return true;
    int64_t until = deadline;
    if (reply.count == 0 && options.firstByteMs > 0) {
      until = std::min(until, start + options.firstByteMs);
    }
    if (whole) until = std::min(until, last + options.quietMs);
    if (now >= until) return true;
    const int ready = serial.WaitReadable(port, static_cast<int>(until - now), options.stop);
    if (options.stop && options.stop()) {
      stopped = true;
      return true;
    }
    if (ready < 0) return false;
  }
}

}  // namespace

bool Gone(SerialLibrary& serial, int port) { return serial.Flush(port, flushsel::kPresence) != 0; }

Sent Send(SerialLibrary& serial, int port, const std::vector<uint8_t>& request,
          const Options& options) {
  const int count = static_cast<int>(request.size());
  bool flushed = serial.Flush(port, flushsel::kBoth) == 0;
  if (!flushed) flushed = serial.Flush(port, flushsel::kBoth) == 0;
  const bool written = serial.Write(port, request.data(), count) == count;
  if (options.trace) options.trace(Direction::Sent, request.data(), count);
  if ((!flushed || !written) && Gone(serial, port)) return Sent::Lost;
  return written ? Sent::Whole : Sent::Short;
}

Outcome Collect(SerialLibrary& serial, Clock& clock, int port, int waitMs, Reply& reply,
                const Options& options) {
  reply.count = 0;
  bool readFailed = false;
  if (!options.complete) {
    if (!clock.WaitMs(waitMs, options.stop)) return Outcome::Stopped;
    readFailed = !ReadMore(serial, port, reply, options);
  } else {
    bool stopped = false;
    readFailed = !CollectFast(serial, clock, port, waitMs, reply, options, stopped);
    if (stopped) return Outcome::Stopped;
  }
  if (Accepted(options, reply)) return Outcome::Reply;
  return readFailed && Gone(serial, port) ? Outcome::Lost : Outcome::NoReply;
}

Outcome Run(SerialLibrary& serial, Clock& clock, int port, const std::vector<uint8_t>& request,
            int firstWaitMs, Reply& reply, const Options& options, int retryWaitMs) {
  reply.count = 0;
  const int waits[] = {firstWaitMs, retryWaitMs};
  Outcome outcome = Outcome::NoReply;
  for (int waitMs : waits) {
    if (waitMs <= 0) break;
    // A request that went out short may still be answered: what arrives decides.
    if (Send(serial, port, request, options) == Sent::Lost) return Outcome::Lost;
    outcome = Collect(serial, clock, port, waitMs, reply, options);
    if (outcome != Outcome::NoReply) return outcome;
  }
  // A device that hangs up during the last wait reads like a silent one.
  return Gone(serial, port) ? Outcome::Lost : outcome;
}

}  // namespace exch
