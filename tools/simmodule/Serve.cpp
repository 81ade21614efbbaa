#include "Serve.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace sim {

namespace {

constexpr int kIdleWaitMs = 100;        // longest sleep between looks at the stop flag
constexpr int kPartialTimeoutMs = 500;  // an unfinished request older than this is dropped
constexpr size_t kReadChunk = 256;
constexpr size_t kNoiseBurst = 16;      // bytes of noise at a time

const speed_t kSpeeds[kRateCount] = {B1200, B2400, B4800, B9600, B19200, B38400};

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int BaudOf(speed_t speed) {
  for (int i = 0; i < kRateCount; ++i)
    if (kSpeeds[i] == speed) return kRates[i];
  return 0;
}

void LogFrame(const char* direction, const uint8_t* bytes, size_t count, const std::string& note) {
  std::string line = direction;
  char hex[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
    line += hex;
  }
  if (!note.empty()) line += "  (" + note + ")";
  std::fprintf(stderr, "%s\n", line.c_str());
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, kIdleWaitMs);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

// Bytes to send at a time; the last piece of a reply is marked, since the module moves to a
// written rate only once its answer has gone out.
struct Reply {
  int64_t dueMs;
  std::vector<uint8_t> bytes;
  bool last;
  bool toWrite = false;  // the last piece of a write's answer
};

class Server {
 public:
  Server(SimPty& pty, SimModule& module, const Options& options)
      : pty_(pty), module_(module), options_(options), rate_(module.settings()[kRate]),
        nextNoiseMs_(NowMs() + options.noiseMs) {
    module_.EchoHeader(options.echo);
    module_.EchoWrites(options.lateWriteMs >= 0);
  }

  ServeEnd Run(const volatile std::sig_atomic_t& stop, const volatile std::sig_atomic_t& swap) {
    while (stop == 0 && swap == 0 && !pulledOut_ && !swappedByWrite_) {
      int64_t dueMs = NowMs() + kIdleWaitMs;
      if (!queue_.empty()) dueMs = std::min(dueMs, queue_.front().dueMs);
      if (options_.noiseMs > 0) dueMs = std::min(dueMs, nextNoiseMs_);
      const int waitMs = static_cast<int>(std::max<int64_t>(0, dueMs - NowMs()));
      pollfd in{pty_.master(), POLLIN, 0};
      if (poll(&in, 1, waitMs) > 0 && (in.revents & POLLIN) != 0) Hear();
      SendDue();
      SendNoise();
      if (module_.HasPartial() && NowMs() - lastHeardMs_ > kPartialTimeoutMs) module_.DropPartial();
    }
    if (pulledOut_) return ServeEnd::PulledOut;
    return swappedByWrite_ ? ServeEnd::SwappedByWrite : ServeEnd::Asked;
  }

 private:
  void Hear() {
    uint8_t buffer[kReadChunk];
    const ssize_t n = read(pty_.master(), buffer, sizeof buffer);
    if (n <= 0) return;
    const size_t count = static_cast<size_t>(n);
    lastHeardMs_ = NowMs();
    const speed_t line = pty_.LineSpeed();
    if (line != kSpeeds[rate_]) {
      if (options_.log)
        LogFrame("<-", buffer, count, "ignored: line at " + std::to_string(BaudOf(line)) +
                                          " baud, module at " + std::to_string(kRates[rate_]));
      module_.DropPartial();
      return;
    }
    if (options_.noiseMs > 0) {  // busy with its radio traffic: it answers nothing
      if (options_.log) LogFrame("<-", buffer, count, "ignored: sending noise");
      return;
    }
    const size_t writes = module_.writesHeard();
    const std::vector<std::vector<uint8_t>> replies = module_.Receive(buffer, count);
    if (options_.unplugAtWrite && module_.writesHeard() > writes) {
      if (options_.log) LogFrame("<-", buffer, count, "a write: pulled out");
      pulledOut_ = true;
      return;
    }
    if (options_.log) LogFrame("<-", buffer, count, "");
    for (size_t i = 0; i < replies.size(); ++i) {
      const bool toWrite = module_.Writes()[i];
      // A late write keeps the module busy: what comes meanwhile is answered after it, in turn.
      const bool late = options_.lateWriteMs >= 0 && toWrite;
      // Once written, a unit busy saving its settings is slow to answer its identify.
      const bool slow = options_.slowAfterWriteMs > 0 && module_.writes() > 0 &&
                        replies[i].size() == kIdentityLength;
      const int64_t delayMs =
          late ? options_.lateWriteMs : slow ? options_.slowAfterWriteMs : options_.delayMs;
      const int64_t dueMs = std::max(lastHeardMs_, busyUntilMs_) + delayMs;
      if (late) busyUntilMs_ = dueMs;
      Queue(replies[i], dueMs, toWrite);
      if (options_.twiceMs >= 0) Queue(replies[i], dueMs + options_.twiceMs, false);
    }
  }

  // Each byte of the reply is ready after the delay, its place in a trickle and its time on the
  // line; with bursts it goes out at the next burst after that. Bytes due at the same moment
  // go out in one piece. A reply due later than others already queued (a late one, a copy)
  // takes its place among them by its time. The last piece of a write's answer is marked.
  void Queue(const std::vector<uint8_t>& reply, int64_t dueMs, bool toWrite) {
    // A character: a start bit, 8 data bits, a parity bit if any, a stop bit.
    const double charMs = (10 + (module_.settings()[kParity] != 0 ? 1 : 0)) * 1000.0 / kRates[rate_];
    std::vector<Reply> pieces;
    for (size_t i = 0; i < reply.size(); ++i) {
      double after = static_cast<double>(i) * options_.trickleMs;
      if (options_.lineTime) after += (i + 1) * charMs;
      if (options_.burstMs > 0) after = std::ceil(after / options_.burstMs) * options_.burstMs;
      const int64_t at = dueMs + static_cast<int64_t>(std::ceil(after));
      if (pieces.empty() || pieces.back().dueMs != at) pieces.push_back({at, {}, false});
      pieces.back().bytes.push_back(reply[i]);
    }
    if (pieces.empty()) return;
    pieces.back().last = true;
    pieces.back().toWrite = toWrite;
    for (Reply& piece : pieces) {
      const auto at = std::upper_bound(queue_.begin(), queue_.end(), piece.dueMs,
                                       [](int64_t t, const Reply& r) { return t < r.dueMs; });
      queue_.insert(at, std::move(piece));
    }
  }

  void SendNoise() {
    if (options_.noiseMs <= 0 || NowMs() < nextNoiseMs_) return;
    const std::vector<uint8_t> noise = module_.Noise(kNoiseBurst, options_.noiseTags);
    if (options_.log) LogFrame("->", noise.data(), noise.size(), "noise");
    // Noise that nobody reads would fill the line: what does not fit is dropped.
    const ssize_t sent = write(pty_.master(), noise.data(), noise.size());
    (void)sent;
    nextNoiseMs_ = NowMs() + options_.noiseMs;
  }

  void SendDue() {
    while (!queue_.empty() && queue_.front().dueMs <= NowMs()) {
      const std::vector<uint8_t>& bytes = queue_.front().bytes;
      if (options_.log) LogFrame("->", bytes.data(), bytes.size(), "");
      WriteAll(pty_.master(), bytes);
      // A write's reply still goes out at the old rate; then the module moves.
      if (queue_.front().last) rate_ = module_.settings()[kRate];
      if (queue_.front().toWrite && options_.swapAfterWrite) swappedByWrite_ = true;
      queue_.pop_front();
      if (swappedByWrite_) return;
    }
  }

  SimPty& pty_;
  SimModule& module_;
  const Options& options_;
  uint8_t rate_;  // the rate index at which the module listens now
  int64_t lastHeardMs_ = 0;
  int64_t busyUntilMs_ = 0;  // a late write's answer is due then
  int64_t nextNoiseMs_;
  std::deque<Reply> queue_;
  bool pulledOut_ = false;
  bool swappedByWrite_ = false;
};

}  // namespace

ServeEnd Serve(SimPty& pty, SimModule& module, const Options& options,
           const volatile std::sig_atomic_t& stop, const volatile std::sig_atomic_t& swap) {
  return Server(pty, module, options).Run(stop, swap);
}

void Silence(SimPty& pty, int ms, const std::string& gate, const volatile std::sig_atomic_t& stop) {
  const int64_t endMs = NowMs() + ms;
  const auto shut = [&] { return !gate.empty() && access(gate.c_str(), F_OK) != 0; };
  uint8_t buffer[kReadChunk];
  // Reads and drops what the line holds, waiting at most waitMs for it; false when nothing came.
  const auto drop = [&](int waitMs) {
    pollfd in{pty.master(), POLLIN, 0};  // a negative descriptor is only waited on
    if (poll(&in, 1, waitMs) <= 0 || (in.revents & POLLIN) == 0) return false;
    return read(pty.master(), buffer, sizeof buffer) > 0;
  };
  while (stop == 0 && (NowMs() < endMs || shut())) {
    const int64_t left = endMs - NowMs();
    drop(static_cast<int>(left > 0 ? std::min<int64_t>(left, kIdleWaitMs) : kIdleWaitMs));
  }
  // What came meanwhile was for the unit that went, even when the gate opened before it was read.
  while (stop == 0 && drop(0)) {
  }
}

}  // namespace sim
