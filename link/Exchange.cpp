#include "link/Exchange.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace exch {
namespace {

using modlink::PortIo;
using modlink::Task;

// Longest a line that keeps bringing bytes delays a request, in quiet gaps: noise never ends.
constexpr int kDrainGaps = 4;

bool Accepted(const Options& options, const Reply& reply) {
  return options.accept ? options.accept(reply) : reply.count > 0;
}

// Appends what has arrived to the reply; false when the read failed.
bool ReadMore(PortIo& io, Reply& reply, const Options& options) {
  const int room = kReadMax - reply.count;
  if (room <= 0) return true;
  const int n = io.serial().Read(io.port(), reply.bytes + reply.count, room);
  if (n < 0) return false;
  const int got = std::min(n, room);
  if (got > 0 && options.trace) options.trace(Direction::Received, reply.bytes + reply.count, got);
  reply.count += got;
  return true;
}

// Drops the leading bytes that belong to an earlier request's answer.
void DropStale(Reply& reply, const Options& options) {
  if (!options.stale) return;
  const int n = std::clamp(options.stale(reply), 0, reply.count);
  if (n == 0) return;
  std::memmove(reply.bytes, reply.bytes + n, static_cast<size_t>(reply.count - n));
  reply.count -= n;
}

enum class Drained { Quiet, Stopped, Failed };

// Reads and drops what the line still brings before a request: an answer owed to an earlier
// request, until it has come or is past due, and any bytes still arriving, until the line has
// been quiet for drainQuietMs. Returns at once when nothing is owed and nothing is there. When
// several answers may still come (owedAll), it waits until they are all past due.
Task<Drained> Drain(PortIo& io, const Options& options) {
  const int64_t start = io.NowMs();
  const int64_t owed = std::max(io.owedUntil, start);
  const bool all = std::exchange(io.owedAll, false);
  io.owedUntil = 0;
  const int64_t limit = owed + kDrainGaps * options.drainQuietMs;
  bool came = false;
  int64_t last = start;
  for (;;) {
    uint8_t scrap[kReadMax + 1];
    const int n = io.serial().Read(io.port(), scrap, kReadMax);
    if (n < 0) co_return Drained::Failed;
    const int64_t now = io.NowMs();
    if (n > 0) {
      if (options.trace) options.trace(Direction::Received, scrap, n);
      came = true;
      last = now;
    }
    int64_t until = std::min(limit, came ? last + options.drainQuietMs : owed);
    if (all) until = std::max(until, owed);
    if (now >= until) co_return Drained::Quiet;
    const int ready = co_await io.Readable(static_cast<int>(until - now));
    if (io.Stopping()) co_return Drained::Stopped;
    if (ready < 0) co_return Drained::Failed;
  }
}

// How a fast collection ended.
struct Collected {
  bool readOk = true;      // false: a read or the wait for bytes failed
  bool stopped = false;    // the stop condition ended a wait
  bool whole = false;      // by its shape, or followed by a quiet line, not by the time running out
  bool flooded = false;    // the bytes never went quiet: the buffer filled, or the wait ended
                           // while they kept coming
  int64_t firstMs = 0;     // after the request, when the reply's first byte came
  int64_t lastAt = 0;      // when its last bytes came (clock time)
};

// True while the reply's bytes are a copy of the last exchange's reply, as far as they go, that
// began to come sooner after the request than the module took to answer then.
bool LooksLikeCopy(const std::vector<uint8_t>& copy, const Reply& reply) {
  const size_t n = std::min(copy.size(), static_cast<size_t>(reply.count));
  return std::equal(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(n), reply.bytes);
}

// Reads as bytes come until the reply is whole, no first byte came in time, or the wait is over.
// A module may send a reply twice: bytes that begin as an exact copy of the last exchange's reply
// and come sooner than the module answered then are held back; when more follows them they were
// the copy and are dropped, and when the line stays quiet a while past the time the module took
// then, they are this request's reply after all.
Task<Collected> CollectFast(PortIo& io, int waitMs, Reply& reply, const Options& options) {
  Collected c;
  const int64_t start = io.NowMs();
  const int64_t deadline = start + waitMs;
  int64_t last = start;  // when the last bytes came
  int64_t first = -1;    // when the first bytes of the reply came
  const std::vector<uint8_t> copy = std::exchange(io.lastReply, {});
  const int64_t copyBefore = start + io.lastAnswerMs;
  // How long a reply that should follow a copy may be later than the module's answer time was:
  // the quiet that ends a reply, and for a slow module half its answer time.
  const int64_t copyLate = std::max<int64_t>(options.quietMs, io.lastAnswerMs / 2);
  // A copy that follows its reply by less than the module's answer time has come before this
  // request when the request went out later than that, and was emptied away.
  bool copyPossible = !copy.empty() && static_cast<int>(copy.size()) < kReadMax &&
                      start < io.lastReplyAt + io.lastAnswerMs;
  // The request has only just gone out on an emptied line: nothing to read before the first wait.
  for (bool look = false;; look = true) {
    const int before = reply.count;
    if (look && !ReadMore(io, reply, options)) {
      c.readOk = false;
      co_return c;
    }
    const int64_t now = io.NowMs();
    if (reply.count > before) last = now;
    const int kept = reply.count;
    DropStale(reply, options);
    // The reply begins after what was dropped, with bytes of the last read at the earliest.
    if (reply.count < kept) first = -1;
    if (reply.count > 0 && first < 0) first = now;
    bool holding = false;
    if (copyPossible && reply.count > 0) {
      if (first >= copyBefore || !LooksLikeCopy(copy, reply)) {
        copyPossible = false;
      } else if (reply.count > static_cast<int>(copy.size())) {
        // More came after it: it was the copy.
        const int n = static_cast<int>(copy.size());
        std::memmove(reply.bytes, reply.bytes + n, static_cast<size_t>(reply.count - n));
        reply.count -= n;
        first = now;
        copyPossible = false;
      } else if (now >= std::max(copyBefore, last) + copyLate) {
        copyPossible = false;  // nothing followed it: it is this request's reply
      } else {
        holding = true;
      }
    }
    c.firstMs = first - start;
    c.lastAt = last;
    int64_t until = deadline;
    if (!holding) {
      c.whole = options.whole && options.whole(reply);
      if (c.whole) co_return c;
      const bool complete = options.complete && options.complete(reply);
      c.whole = complete && now - last >= options.quietMs;
      if (c.whole) co_return c;
      if (reply.count >= kReadMax) {  // nothing more fits, and it never went quiet
        c.flooded = true;
        co_return c;
      }
      if (reply.count == 0 && options.firstByteMs > 0) {
        until = std::min(until, start + options.firstByteMs);
      }
      if (complete) until = std::min(until, last + options.quietMs);
      // The wait ends with a record whose line never went quiet: a flood that had not yet
      // filled the buffer, no reply.
      c.flooded = complete && now >= deadline;
    } else {
      until = std::min(until, std::max(copyBefore, last) + copyLate);
    }
    if (now >= until && !holding) co_return c;
    if (now >= deadline) co_return c;
    const int ready = co_await io.Readable(static_cast<int>(until - now));
    if (io.Stopping()) {
      c.stopped = true;
      co_return c;
    }
    if (ready < 0) {
      c.readOk = false;
      co_return c;
    }
  }
}

}  // namespace

bool Gone(PortIo& io) { return io.serial().Flush(io.port(), flushsel::kPresence) != 0; }

Task<Sent> Send(PortIo& io, const std::vector<uint8_t>& request, const Options& options) {
  if (io.Stopping()) co_return Sent::Stopped;
  SerialLibrary& serial = io.serial();
  const int port = io.port();
  if (options.drainQuietMs > 0 && (!io.lineQuiet || io.owedUntil > 0)) {
    switch (co_await Drain(io, options)) {
      case Drained::Quiet: break;
      case Drained::Stopped: co_return Sent::Stopped;
      case Drained::Failed:
        if (Gone(io)) co_return Sent::Lost;
        break;
    }
  }
  const int count = static_cast<int>(request.size());
  bool flushed = serial.Flush(port, flushsel::kBoth) == 0;
  if (!flushed) flushed = serial.Flush(port, flushsel::kBoth) == 0;
  const bool written = serial.Write(port, request.data(), count) == count;
  if (options.trace) options.trace(Direction::Sent, request.data(), count);
  if ((!flushed || !written) && Gone(io)) co_return Sent::Lost;
  co_return written ? Sent::Whole : Sent::Short;
}

Task<Outcome> Collect(PortIo& io, int waitMs, Reply& reply, const Options& options) {
  reply.count = 0;
  io.lineQuiet = false;
  bool readFailed = false;
  if (!options.whole && !options.complete) {
    io.lastReply.clear();
    if (!co_await io.Sleep(waitMs)) co_return Outcome::Stopped;
    readFailed = !ReadMore(io, reply, options);
    DropStale(reply, options);
    // A full buffer with more bytes behind it never went quiet: a flood, no reply.
    uint8_t more[1];
    if (!readFailed && reply.count >= kReadMax && io.serial().Read(io.port(), more, 1) > 0) {
      co_return Outcome::NoReply;
    }
  } else {
    const Collected c = co_await CollectFast(io, waitMs, reply, options);
    if (c.stopped) co_return Outcome::Stopped;
    readFailed = !c.readOk;
    io.lineQuiet = c.whole;
    if (c.whole && Accepted(options, reply)) {
      io.lastReply.assign(reply.bytes, reply.bytes + reply.count);
      io.lastAnswerMs = c.firstMs;
      io.lastReplyAt = c.lastAt;
    }
    if (c.flooded) co_return Outcome::NoReply;
  }
  if (Accepted(options, reply)) co_return Outcome::Reply;
  co_return readFailed && Gone(io) ? Outcome::Lost : Outcome::NoReply;
}

Task<Outcome> Run(PortIo& io, const std::vector<uint8_t>& request, int firstWaitMs, Reply& reply,
                  const Options& options, int retryWaitMs) {
  reply.count = 0;
  const int waits[] = {firstWaitMs, retryWaitMs};
  Outcome outcome = Outcome::NoReply;
  int64_t firstSentAt = 0;
  for (int i = 0; i < 2 && waits[i] > 0; ++i) {
    // A request that went out short may still be answered: what arrives decides.
    switch (co_await Send(io, request, options)) {
      case Sent::Lost: co_return Outcome::Lost;
      case Sent::Stopped: co_return Outcome::Stopped;
      case Sent::Whole:
      case Sent::Short: break;
    }
    const int64_t sentAt = io.NowMs();
    if (i == 0) firstSentAt = sentAt;
    outcome = co_await Collect(io, waits[i], reply, options);
    if (outcome == Outcome::Reply && i > 0) {
      // The reply may be the late answer to the first request: the answer to this one would
      // then come as late after it.
      io.owedUntil = sentAt + (io.NowMs() - firstSentAt);
    }
    if (outcome != Outcome::NoReply) co_return outcome;
  }
  // A device that hangs up during the last wait reads like a silent one.
  co_return Gone(io) ? Outcome::Lost : outcome;
}

}  // namespace exch
