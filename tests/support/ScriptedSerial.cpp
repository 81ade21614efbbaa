/*
 * Simulates a serial library for tests: each operation takes the one mutex, logs itself and
 * answers from results and state that the test sets. Writes that match a rule queue the rule's
 * reply as incoming bytes, which Read hands out and Close or a data flush discards. A test pairs
 * PauseAt with AwaitPaused and Resume to act while a caller is held.
 */
#include "tests/support/ScriptedSerial.h"

#include <algorithm>
#include <cstdio>

// Each byte becomes two lower-case hex digits, with a blank between bytes: {0xaa, 0x55, 0x01}
// gives "aa 55 01", and count 0 gives the empty text.
std::string HexBytes(const uint8_t* bytes, int count) {
  std::string text;
  char b[4];
  for (int i = 0; i < count; ++i) {
    std::snprintf(b, sizeof b, "%02x", bytes[i]);
    if (i > 0) text += ' ';
    text += b;
  }
  return text;
}

void ScriptedSerial::AddRule(const Rule& rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back(rule);
}

void ScriptedSerial::ClearRules() {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.clear();
}

void ScriptedSerial::Arrive(const Bytes& bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
  }
  // The bytes are queued before the clock is woken, so a WaitReadable's stop condition can find
  // them.
  if (clock_ != nullptr) clock_->Wake();
}

void ScriptedSerial::SetOpenResult(int result) {
  std::lock_guard<std::mutex> lock(mutex_);
  openResult_ = result;
}
void ScriptedSerial::SetOpenFailure(const OpenFailure& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  openResult_ = -1;
  openFailure_ = failure;
}
void ScriptedSerial::SetLineResult(int result) {
  std::lock_guard<std::mutex> lock(mutex_);
  lineResult_ = result;
}
void ScriptedSerial::SetFlushResult(int result) {
  std::lock_guard<std::mutex> lock(mutex_);
  flushResult_ = result;
}
void ScriptedSerial::SetWriteAccepts(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeAccepts_ = count;
}
void ScriptedSerial::Unplug() {
  std::lock_guard<std::mutex> lock(mutex_);
  unplugged_ = true;
}
void ScriptedSerial::PlugIn() {
  std::lock_guard<std::mutex> lock(mutex_);
  unplugged_ = false;
}

std::vector<std::string> ScriptedSerial::Log() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

// Filters a copy taken through Log(); an entry's operation is its text up to the first blank, so
// {"read"} drops "read 3 48".
std::vector<std::string> ScriptedSerial::LogWithout(const std::vector<std::string>& ops) {
  std::vector<std::string> kept;
  for (const std::string& entry : Log()) {
    const std::string op = entry.substr(0, entry.find(' '));
    if (std::find(ops.begin(), ops.end(), op) == ops.end()) kept.push_back(entry);
  }
  return kept;
}

void ScriptedSerial::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

int ScriptedSerial::Count(const std::string& op) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const std::string& e) {
    return e.compare(0, op.size() + 1, op + " ") == 0;
  }));
}

bool ScriptedSerial::IsOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void ScriptedSerial::PauseAt(const std::string& op, int nth) {
  std::lock_guard<std::mutex> lock(mutex_);
  pauseOp_ = op;
  pauseCountdown_ = nth;
}

bool ScriptedSerial::AwaitPaused(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return paused_; });
}

void ScriptedSerial::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = false;
  pauseOp_.clear();
  changed_.notify_all();
}

void ScriptedSerial::Hold(std::unique_lock<std::mutex>& lock, const std::string& op) {
  // Only calls of op count down: after PauseAt("write", 2) the first write takes 2 to 1 and
  // passes, the second takes 1 to 0 and is held; at 0 no later call is held.
  if (op == pauseOp_ && pauseCountdown_ > 0 && --pauseCountdown_ == 0) {
    paused_ = true;
    changed_.notify_all();
    // wait() gives up mutex_ while held, so AwaitPaused, Resume and other threads' calls can take
    // it.
    changed_.wait(lock, [this] { return !paused_; });
  }
}

void ScriptedSerial::Enter(std::unique_lock<std::mutex>& lock, const std::string& op,
                           const std::string& entry) {
  Hold(lock, op);
  // Logged after the pause, so a held call is not in the log yet.
  log_.push_back(entry);
}

int ScriptedSerial::Open(int port) {
  std::unique_lock<std::mutex> lock(mutex_);
  Enter(lock, "open", "open " + std::to_string(port));
  if (openResult_ == 0) open_ = true;
  return openResult_;
}

void ScriptedSerial::Close(int port) {
  std::unique_lock<std::mutex> lock(mutex_);
  Enter(lock, "close", "close " + std::to_string(port));
  open_ = false;
  // Queued bytes are dropped so none carry over to the next open.
  incoming_.clear();
}

int ScriptedSerial::SetLine(int port, int baudCode, int mode) {
  std::unique_lock<std::mutex> lock(mutex_);
  Enter(
      lock, "line",
      "line " + std::to_string(port) + " " + std::to_string(baudCode) + " " + std::to_string(mode));
  // A set line result wins, otherwise a closed or unplugged port gives -1; only success keeps
  // baudCode and mode for the rules to match.
  if (lineResult_ != 0 || !open_ || unplugged_) return lineResult_ != 0 ? lineResult_ : -1;
  baudCode_ = baudCode;
  mode_ = mode;
  return 0;
}

int ScriptedSerial::Flush(int port, int selector) {
  std::unique_lock<std::mutex> lock(mutex_);
  Enter(lock, "flush", "flush " + std::to_string(port) + " " + std::to_string(selector));
  if (!open_) return -1;
  // The presence selector ignores the set flush result and keeps the queued bytes.
  if (selector == flushsel::kPresence) return unplugged_ ? -1 : 0;
  if (flushResult_ != 0 || unplugged_) return flushResult_ != 0 ? flushResult_ : -1;
  incoming_.clear();
  return 0;
}

int ScriptedSerial::Write(int port, const uint8_t* bytes, int count) {
  std::unique_lock<std::mutex> lock(mutex_);
  Enter(lock, "write", "write " + std::to_string(port) + " " + HexBytes(bytes, count));
  if (!open_ || unplugged_) return -1;
  const Bytes request(bytes, bytes + count);
  // Rules are tried in the order added and at most one replies: a rule with skips left uses one
  // and lets the next matching rule try, so with skip 1 the second matching write gets its reply.
  for (Rule& rule : rules_) {
    if (rule.request != request) continue;
    if (rule.baudCode >= 0 && rule.baudCode != baudCode_) continue;
    if (rule.mode >= 0 && rule.mode != mode_) continue;
    if (rule.skip > 0) {
      --rule.skip;
      continue;
    }
    incoming_.insert(incoming_.end(), rule.reply.begin(), rule.reply.end());
    break;
  }
  return writeAccepts_ < 0 ? count : writeAccepts_;
}

int ScriptedSerial::Read(int port, uint8_t* buffer, int max) {
  std::unique_lock<std::mutex> lock(mutex_);
  Hold(lock, "read");
  // A closed port delivers 0 bytes and returns -1; otherwise max 32 with 48 queued hands out 32
  // and leaves 16.
  const int n = open_ ? std::min<int>(max, static_cast<int>(incoming_.size())) : 0;
  std::copy(incoming_.begin(), incoming_.begin() + n, buffer);
  incoming_.erase(incoming_.begin(), incoming_.begin() + n);
  log_.push_back("read " + std::to_string(port) + " " + std::to_string(n));
  return open_ ? n : -1;
}

int ScriptedSerial::WaitReadable(int port, int ms, const StopFn& stop) {
  (void)port;
  // ready locks by itself because the clock calls it while mutex_ is not held.
  const auto ready = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    return !incoming_.empty() || !open_ || unplugged_;
  };
  // The wait ends early once stop holds, bytes are queued or the port is gone.
  if (clock_ != nullptr) clock_->WaitMs(ms, [&] { return (stop && stop()) || ready(); });
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || unplugged_) return -1;
  return incoming_.empty() ? 0 : 1;
}

SerialLibrary::OpenFailure ScriptedSerial::LastOpenFailure(int port) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // With no reason set, a failed open reports Other naming the port.
  if (openResult_ == 0) return {};
  if (openFailure_.error != OpenError::None) return openFailure_;
  return {OpenError::Other, "port " + std::to_string(port), {}, "refused"};
}
