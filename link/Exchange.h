#pragma once
// The exchange with a module: a request goes out, and the reply is what has arrived when it is
// whole, or a set time later at the latest. What counts as a reply, and when it is whole, is the
// caller's to say: any byte for an identity request, a whole settings record for a settings or
// write request.
//
// Every function that waits is a task on the port's PortIo: it runs the same way blocking on one
// port and on an event loop over many.
#include <cstdint>
#include <functional>
#include <vector>

#include "link/Clock.h"
#include "link/PortIo.h"
#include "link/SerialLibrary.h"
#include "link/Task.h"

namespace exch {

constexpr int kIdentifyWaitMs = 1000;
constexpr int kSettingsWaitMs = 700;
constexpr int kRetryWaitMs = 700;
constexpr int kReadMax = 255;

// What one read brought: at most kReadMax bytes, in a buffer of 256.
struct Reply {
  uint8_t bytes[kReadMax + 1] = {};
  int count = 0;
};

enum class Outcome {
  Reply,    // a reply that the caller accepts came
  NoReply,  // nothing acceptable came (reply keeps what did come on the last try)
  Lost,     // the device is gone
  Stopped,  // the caller's stop condition ended a wait
};

enum class Direction { Sent, Received };
using Trace = std::function<void(Direction, const uint8_t* bytes, int count)>;
using ReplyTest = std::function<bool(const Reply&)>;
using ReplyCount = std::function<int(const Reply&)>;

struct Options {
  ReplyTest accept;  // what counts as the reply; empty: any byte
  // Leading bytes that are no part of the reply (an answer to an earlier request that came
  // late): they are dropped as they come. Empty: none.
  ReplyCount stale;
  // Fast collection: the exchange ends as soon as the reply is whole: at once when whole() holds
  // (its shape leaves no doubt), or when complete() holds and the line has then been quiet for
  // quietMs after its last byte. Bytes are waited for on the device, never looked for in turns.
  // Both empty: wait the whole time and read once.
  ReplyTest whole;
  ReplyTest complete;
  int quietMs = 0;
  // With fast collection, no reply is coming when its first byte has not come within this time
  // (0: the whole wait).
  int firstByteMs = 0;
  // Before a request goes out, bytes still arriving from an earlier exchange are read and
  // dropped until the line has been quiet this long (0: they are only flushed).
  int drainQuietMs = 0;
  Trace trace;  // every request written and every byte read
};

// True when the presence test says that the device has gone away.
bool Gone(modlink::PortIo& io);

enum class Sent { Whole, Short, Lost, Stopped };
// Waits for what an earlier exchange may still bring (an answer owed to a retried request, bytes
// still arriving) and drops it, empties both directions of the port (once more when that fails)
// and writes the request: Whole when every byte was accepted, Short when fewer were, Lost when
// the presence test then fails, Stopped when the stop condition ended the wait.
modlink::Task<Sent> Send(modlink::PortIo& io, const std::vector<uint8_t>& request,
                         const Options& options);

// Collects a reply for at most waitMs: waits the whole time and reads once, or, with fast
// collection, reads as bytes come and ends as soon as the reply is whole. A failed read or wait
// that the presence test confirms gives Lost.
modlink::Task<Outcome> Collect(modlink::PortIo& io, int waitMs, Reply& reply,
                               const Options& options);

// Sends the request and collects for firstWaitMs. When nothing acceptable came, does the same
// once more with retryWaitMs (0: no second try). A send or read that fails while the presence
// test fails too gives Lost, and so does an exchange that ends without a reply while the presence
// test fails. When the reply came only after the second request went out, the answer to that one
// may still come: the next request waits for it (PortIo::owedUntil).
modlink::Task<Outcome> Run(modlink::PortIo& io, const std::vector<uint8_t>& request,
                           int firstWaitMs, Reply& reply, const Options& options = {},
                           int retryWaitMs = kRetryWaitMs);

}  // namespace exch
