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
    for (int waited = 0;;) {
      if (!ReadMore(serial, port, reply, options)) {
        readFailed = true;
        break;
      }
      if (options.complete(reply) || waited >= waitMs) break;
      const int step = std::min(kPollMs, waitMs - waited);
      if (!clock.WaitMs(step, options.stop)) return Outcome::Stopped;
      waited += step;
    }
  }
  if (Accepted(options, reply)) return Outcome::Reply;
  return readFailed && Gone(serial, port) ? Outcome::Lost : Outcome::NoReply;
}

Outcome Run(SerialLibrary& serial, Clock& clock, int port, const std::vector<uint8_t>& request,
            int firstWaitMs, Reply& reply, const Options& options) {
  reply.count = 0;
  const int waits[] = {firstWaitMs, kRetryWaitMs};
  Outcome outcome = Outcome::NoReply;
  for (int waitMs : waits) {
    // A request that went out short may still be answered: what arrives decides.
    if (Send(serial, port, request, options) == Sent::Lost) return Outcome::Lost;
    outcome = Collect(serial, clock, port, waitMs, reply, options);
    if (outcome != Outcome::NoReply) return outcome;
  }
  // A device that hangs up during the last wait reads like a silent one.
  return Gone(serial, port) ? Outcome::Lost : outcome;
}

}  // namespace exch
