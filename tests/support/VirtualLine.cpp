/*
 * Plays the module's side in virtual time: a Write that matches a rule for the line's current baud
 * code and mode queues the rule's chunks in coming_ at the write time plus each offset. Read,
 * WaitReadable and Flush first call Deliver, which moves the chunks due by now_ into arrived_.
 * Only SleepMs, WaitMs and WaitReadable advance now_.
 */
#include "tests/support/VirtualLine.h"

#include <algorithm>

#include "tests/support/ScriptedSerial.h"

void VirtualLine::Answer(const Bytes& request, std::vector<Chunk> chunks, int baudCode, int mode) {
  // An earlier rule with the same request, baud code and mode is removed first; a rule with -1 and
  // one with a set value for the same request stay side by side.
  rules_.erase(std::remove_if(rules_.begin(), rules_.end(),
                              [&](const Rule& r) {
                                return r.request == request && r.baudCode == baudCode &&
                                       r.mode == mode;
                              }),
               rules_.end());
  rules_.push_back({request, std::move(chunks), baudCode, mode});
}

void VirtualLine::Arrive(int64_t atMs, const Bytes& bytes) {
  // upper_bound places the new bytes after any already due at the same time, so equal times keep
  // the order they were added in.
  const auto at = std::upper_bound(coming_.begin(), coming_.end(), atMs,
                                   [](int64_t t, const Timed& c) { return t < c.at; });
  coming_.insert(at, {atMs, bytes});
}

bool VirtualLine::WaitMs(int ms, const Clock::StopFn& stop) {
  if (stop && stop()) return false;
  now_ += ms;
  return true;
}

int VirtualLine::SetLine(int, int baudCode, int mode) {
  baudCode_ = baudCode;
  mode_ = mode;
  return 0;
}

int VirtualLine::Flush(int, int selector) {
  if (selector == flushsel::kBoth) {
    Deliver();
    arrived_.clear();
  }
  return 0;
}

int VirtualLine::Write(int, const uint8_t* bytes, int count) {
  const Bytes request(bytes, bytes + count);
  writes.push_back(std::to_string(now_) + " " + HexBytes(bytes, count));
  for (const Rule& rule : rules_) {
    if (rule.request != request) continue;
    if ((rule.baudCode >= 0 && rule.baudCode != baudCode_) || (rule.mode >= 0 && rule.mode != mode_))
      continue;
    // Offsets count from the write: a request written at 120 with a chunk at 30 makes that chunk
    // due at 150.
    for (const Chunk& c : rule.chunks) coming_.push_back({now_ + c.atMs, c.bytes});
    std::stable_sort(coming_.begin(), coming_.end(),
                     [](const Timed& a, const Timed& b) { return a.at < b.at; });
    break;
  }
  return count;
}

void VirtualLine::Deliver() {
  while (!coming_.empty() && coming_.front().at <= now_) {
    arrived_.insert(arrived_.end(), coming_.front().bytes.begin(), coming_.front().bytes.end());
    coming_.erase(coming_.begin());
  }
}

int VirtualLine::Read(int, uint8_t* buffer, int max) {
  Deliver();
  const int n = std::min<int>(max, static_cast<int>(arrived_.size()));
  std::copy_n(arrived_.begin(), n, buffer);
  arrived_.erase(arrived_.begin(), arrived_.begin() + n);
  return n;
}

int VirtualLine::WaitReadable(int, int ms, const SerialLibrary::StopFn& stop) {
  Deliver();
  if (!arrived_.empty()) return 1;
  if (stop && stop()) return 0;
  const int64_t end = now_ + std::max(ms, 0);
  // At 100, waiting 50, a chunk due at 130 moves the clock to 130 and returns 1; with none due by
  // 150, the clock ends at 150 and 0 is returned.
  if (!coming_.empty() && coming_.front().at <= end) {
    now_ = coming_.front().at;
    Deliver();
    return 1;
  }
  now_ = end;
  return 0;
}
