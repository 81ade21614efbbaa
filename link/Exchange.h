#pragma once
// The exchange with a module: a request goes out, and the reply is what has arrived when it is
// whole, or a set time later at the latest. What counts as a reply, and when it is whole, is the
// caller's to say: any byte for an identity request, a whole settings record for a settings or
// write request.
#include <cstdint>
#include <functional>
#include <vector>

#include "link/Clock.h"
#include "link/SerialLibrary.h"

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

struct Options {
  Clock::StopFn stop;  // ends the waits early; the exchange then reads nothing more
  ReplyTest accept;    // what counts as the reply; empty: any byte
  // Fast collection: the exchange ends as soon as the reply is whole, that is its content is
  // complete and the line has then been quiet for quietMs after its last byte. Bytes are waited
  // for on the device, never looked for in turns. Empty: wait the whole time and read once.
  ReplyTest complete;
  int quietMs = 0;
  // With fast collection, no reply is coming when its first byte has not come within this time
  // (0: the whole wait).
  int firstByteMs = 0;
  Trace trace;  // every request written and every byte read
};

// True when the presence test says that the device has gone away.
bool Gone(SerialLibrary& serial, int port);

enum class Sent { Whole, Short, Lost };
// Empties both directions of the port (once more when that fails) and writes the request: Whole
// when every byte was accepted, Short when fewer were, Lost when the presence test then fails.
Sent Send(SerialLibrary& serial, int port, const std::vector<uint8_t>& request,
          const Options& options);

// Collects a reply for at most waitMs: waits the whole time and reads once, or, with
// options.complete, reads as bytes come and ends as soon as the reply is whole. A failed read or
// wait that the presence test confirms gives Lost.
Outcome Collect(SerialLibrary& serial, Clock& clock, int port, int waitMs, Reply& reply,
                const Options& options);

// Sends the request and collects for firstWaitMs. When nothing acceptable came, does the same
// once more with retryWaitMs (0: no second try). A send or read that fails while the presence
// test fails too gives Lost, and so does an exchange that ends without a reply while the presence
// test fails.
Outcome Run(SerialLibrary& serial, Clock& clock, int port, const std::vector<uint8_t>& request,
            int firstWaitMs, Reply& reply, const Options& options = {},
            int retryWaitMs = kRetryWaitMs);

}  // namespace exch
