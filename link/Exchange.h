#pragma once
// The exchange with a module: a request goes out, and whatever has arrived a fixed time later is
// the reply. No content check: success means only that bytes came.
#include <cstdint>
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

// Reads once what has arrived, at most kReadMax bytes. A negative result of the library counts
// as nothing. Returns reply.count.
int ReadReply(SerialLibrary& serial, int port, Reply& reply);

// Flushes both directions (the result is not used), writes the request (the count written is
// not used), waits firstWaitMs and reads once. When nothing came, does the same once more with a
// wait of kRetryWaitMs. Returns the number of bytes of the reply, 0 when none came.
//
// The waits end early once stop() is true; the exchange then reads nothing more and returns 0,
// since whoever stopped it no longer wants the reply.
int Run(SerialLibrary& serial, Clock& clock, int port, const std::vector<uint8_t>& request,
        int firstWaitMs, Reply& reply, const Clock::StopFn& stop = {});

}  // namespace exch
