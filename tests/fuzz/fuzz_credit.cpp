// Which request each answer is credited to. One module link runs identify, read and verified
// write requests on a line in virtual time; a module made from the input answers each request
// it hears in arbitrary pieces at arbitrary times: promptly, not at all, a write far too late,
// every reply twice, or not at all while the line brings noise or a flood that never ends.
// An identity answer carries the number of the request that it answers (its serial number); a
// settings record tells by its address what it answers (1 a settings request, 2 a write, 3 the
// flood's bytes), and the module's settings, which it keeps, are otherwise always the same. The
// target checks that
//   - no identity answer is credited twice, and no request is credited another kind's answer (a
//     copy of a reply is not the next request's reply),
//   - the settings read back after a write answer a settings request, never the write (a write's
//     late answer is not the read back),
//   - no noise is a settings reply: nothing credited as settings holds a code outside the tables
//     or comes from a flood that never went quiet.
// The module keeps to what the link can tell apart: a copy follows the end of its reply by less
// than the module takes to answer, and a module that sends copies answers every request. A write
// answered too late may come in any later request's window, and the answers after it then follow
// their requests late too: a read or a write may be credited one of them.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "link/ModuleLink.h"

namespace {

using Bytes = std::vector<uint8_t>;

// FUZZ_CREDIT_TRACE=1 in the environment tells what happens, to find out why an input fails.
const bool kTrace = std::getenv("FUZZ_CREDIT_TRACE") != nullptr;

void Show(const char* what, int64_t at, const Bytes& bytes) {
  if (!kTrace) return;
  std::fprintf(stderr, "%6lld %s", static_cast<long long>(at), what);
  for (uint8_t b : bytes) std::fprintf(stderr, " %02x", b);
  std::fprintf(stderr, "\n");
}

constexpr uint8_t kHead0 = 0xaa, kHead1 = 0x55;
constexpr uint8_t kIdentify = 0x01, kWrite = 0x02, kTag = 0x03;
constexpr int kSpreadMs = 10;      // the pieces of one answer come within this time
constexpr int kMaxRequests = 200;  // requests of one run
constexpr uint8_t kSettingsKind = 1, kWriteKind = 2, kFloodKind = 3;

ModuleProfile Profile() {
  ModuleProfile p;
  cfg::ParseModuleProfile(
      "Search=0\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\n"
      "PowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n",
      p);
  return p;
}

// 9600 None, so that the line never moves; the address tells the kind.
proto::Record RecordOf(uint8_t kind) { return {3, 0, kind, 3, 0x01, 0xF4, 0, 7}; }

struct Timed {
  int64_t at;
  Bytes bytes;
};

enum class Mode { Prompt, Twice, LateWrites, Noise };

class Module : public SerialLibrary, public Clock {
 public:
  // fast: the link collects fast; with the full waits it reads once at the end of each wait and
  // tells a flood only by a full buffer, so a flood is there from the start.
  Module(FuzzedDataProvider& in, bool fast) : in_(in), fast_(fast) {
    mode_ = static_cast<Mode>(in_.ConsumeIntegralInRange<int>(0, 3));
    delayMs_ = in_.ConsumeIntegralInRange<int>(2 * kSpreadMs + 12, 300);
    gapMs_ = in_.ConsumeIntegralInRange<int>(1, delayMs_ - 2 * kSpreadMs - 1);
    if (mode_ == Mode::Noise) MakeNoise();
  }

  // The requests heard so far, numbered 1..sent().
  int sent() const { return static_cast<int>(kinds_.size()); }
  bool noise() const { return mode_ == Mode::Noise; }
  bool lateWrites() const { return mode_ == Mode::LateWrites; }

  int64_t NowMs() override { return now_; }
  void SleepMs(int ms) override { now_ += ms; }
  bool WaitMs(int ms, const Clock::StopFn& stop) override {
    if (stop && stop()) return false;
    now_ += ms;
    return true;
  }

  int Open(int) override { return 0; }
  void Close(int) override {}
  int SetLine(int, int, int) override { return 0; }
  int Flush(int, int selector) override {
    if (selector == flushsel::kBoth) {
      Deliver();
      arrived_.clear();
    }
    return 0;
  }
  int Write(int, const uint8_t* bytes, int count) override {
    Hear(Bytes(bytes, bytes + count));
    return count;
  }
  int Read(int, uint8_t* buffer, int max) override {
    Deliver();
    const int n = std::min<int>(max, static_cast<int>(arrived_.size()));
    if (n > 0) Show("read", now_, Bytes(arrived_.begin(), arrived_.begin() + n));
    std::copy_n(arrived_.begin(), n, buffer);
    arrived_.erase(arrived_.begin(), arrived_.begin() + n);
    return n;
  }
  int WaitReadable(int, int ms, const SerialLibrary::StopFn& stop) override {
    Deliver();
    if (!arrived_.empty()) return 1;
    if (stop && stop()) return 0;
    const int64_t end = now_ + std::max(ms, 0);
    int64_t next = coming_.empty() ? end + 1 : coming_.front().at;
    if (floodNext_ >= 0) next = std::min(next, floodNext_);
    if (next <= end) {
      now_ = std::max(now_, next);
      Deliver();
      return 1;
    }
    now_ = end;
    return 0;
  }

 private:
  void Arrive(int64_t at, Bytes bytes) {
    Show("  comes", at, bytes);
    const auto pos = std::upper_bound(coming_.begin(), coming_.end(), at,
                                      [](int64_t t, const Timed& c) { return t < c.at; });
    coming_.insert(pos, {at, std::move(bytes)});
  }
  void Deliver() {
    while (!coming_.empty() && coming_.front().at <= now_) {
      arrived_.insert(arrived_.end(), coming_.front().bytes.begin(), coming_.front().bytes.end());
      coming_.erase(coming_.begin());
    }
    for (; floodNext_ >= 0 && floodNext_ <= now_; ++floodNext_) {
      arrived_.insert(arrived_.end(), floodUnit_.begin(), floodUnit_.end());
    }
  }

  // Noise bursts at times of the input, and perhaps a flood that never ends: records of in-table
  // codes with noise before each, a record every millisecond. A tag in the bursts is followed by
  // a code outside the tables.
  void MakeNoise() {
    int64_t at = 0;
    const int bursts = in_.ConsumeIntegralInRange<int>(0, 60);
    for (int i = 0; i < bursts; ++i) {
      at += in_.ConsumeIntegralInRange<int>(1, 400);
      Bytes burst = in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<size_t>(1, 32));
      Bytes safe;
      for (uint8_t b : burst) {
        safe.push_back(b);
        if (b == kTag) safe.push_back(0xFF);
      }
      if (!safe.empty()) Arrive(at, safe);
    }
    if (in_.ConsumeBool()) {
      floodNext_ = fast_ ? in_.ConsumeIntegralInRange<int>(0, 3000) : 0;
      const proto::Record r = RecordOf(kFloodKind);
      floodUnit_ = {0x41, kTag};
      floodUnit_.insert(floodUnit_.end(), r.begin(), r.end());
    }
  }

  void Hear(const Bytes& request) {
    Show("heard", now_, request);
    uint8_t kind = 0;
    if (request.size() == 3 && request[0] == kHead0 && request[1] == kHead1) {
      kind = request[2] == kIdentify ? 0 : request[2] == kTag ? kSettingsKind : 0xFF;
    } else if (request.size() == 11 && request[2] == kWrite) {
      kind = kWriteKind;
    } else {
      std::abort();  // the link sent something that is no request
    }
    kinds_.push_back(kind);
    const int seq = sent();
    if (mode_ == Mode::Noise) return;  // busy with its radio traffic: it answers nothing
    if (mode_ != Mode::Twice && in_.ConsumeIntegralInRange<int>(0, 7) == 7) return;  // silent

    Bytes answer;
    if (kind == 0) {
      answer.assign(proto::kIdReplySize, 0);
      answer[0] = kHead0;
      answer[1] = kHead1;
      answer[2] = kIdentify;
      const std::string serial = "ID" + std::to_string(seq);
      std::copy(serial.begin(), serial.end(), answer.begin() + 31);
    } else {
      const int shape = in_.ConsumeIntegralInRange<int>(0, kind == kWriteKind ? 2 : 1);
      if (shape >= 1) answer = {kHead0, kHead1};
      if (shape == 2) answer.push_back(kWrite);
      answer.push_back(kTag);
      const proto::Record r = RecordOf(kind);
      answer.insert(answer.end(), r.begin(), r.end());
    }
    int64_t at = now_ + delayMs_;
    if (mode_ == Mode::LateWrites && kind == kWriteKind && in_.ConsumeBool()) {
      at = now_ + in_.ConsumeIntegralInRange<int>(1001, 3000);
    }
    // In arbitrary pieces, within kSpreadMs; one answer at a time on the line: an answer that
    // would overlap another goes out after it.
    for (const auto& [from, to] : spans_) {
      if (at <= to && at + kSpreadMs >= from) at = to + 1;
    }
    std::vector<Timed> pieces;
    size_t from = 0;
    int64_t t = at;
    while (from < answer.size()) {
      const size_t n = in_.ConsumeIntegralInRange<size_t>(1, answer.size() - from);
      pieces.push_back({t, Bytes(answer.begin() + from, answer.begin() + from + n)});
      from += n;
      t = std::min<int64_t>(at + kSpreadMs, t + in_.ConsumeIntegralInRange<int>(0, kSpreadMs));
    }
    for (const Timed& p : pieces) Arrive(p.at, p.bytes);
    spans_.push_back({pieces.front().at, pieces.back().at});
    if (mode_ == Mode::Twice) {  // the copy gapMs after the reply's end
      const int64_t after = pieces.back().at - pieces.front().at + gapMs_;
      for (const Timed& p : pieces) Arrive(p.at + after, p.bytes);
      spans_.push_back({pieces.front().at + after, pieces.back().at + after});
    }
    std::sort(spans_.begin(), spans_.end());
  }

  FuzzedDataProvider& in_;
  const bool fast_;
  Mode mode_;
  int delayMs_, gapMs_;
  int64_t now_ = 0;
  std::vector<Timed> coming_;  // in time order
  std::vector<std::pair<int64_t, int64_t>> spans_;  // when each answer is on the line
  Bytes arrived_;
  int64_t floodNext_ = -1;  // when the flood's next unit comes (-1: no flood)
  Bytes floodUnit_;
  std::vector<uint8_t> kinds_;  // of each request heard: 0 identify, 1 settings, 2 write
};

struct Credits {
  const Module& module;
  std::set<int> credited;

  // An identity answer credited: one that was asked for, and credited once only.
  void Once(int seq) {
    if (seq < 1 || seq > module.sent()) std::abort();
    if (!credited.insert(seq).second) std::abort();  // credited before: a copy was taken
  }
  // A settings record credited for a request of this kind: never noise or the flood, and an
  // answer of this kind, or of any request when answers may come late for their own.
  void Settings(const proto::Record& r, uint8_t kind, bool late) {
    if (!proto::InTables(r) || module.noise()) std::abort();
    const uint8_t answered = r[proto::kAddressPos];
    if (answered != kind && !(late && (answered == kSettingsKind || answered == kWriteKind)))
      std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  modlink::Options options;
  options.fast = in.ConsumeIntegralInRange<int>(0, 3) != 0;
  Module module(in, options.fast);
  modlink::ModuleLink link(module, module, Profile(), options);
  if (link.Open(1, modlink::Line{}) != modlink::Error::None) std::abort();
  Credits credits{module, {}};
  const proto::Record values = RecordOf(kWriteKind);
  while (in.remaining_bytes() > 0 && module.sent() < kMaxRequests - 10) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: {
        proto::Identity id;
        if (link.Identify(id) != modlink::Error::None) break;
        // Noise answers identify requests, and so may a write's late answer: any byte does.
        if (module.noise() || module.lateWrites()) break;
        if (id.serialNo.rfind("ID", 0) != 0) std::abort();
        credits.Once(std::atoi(id.serialNo.c_str() + 2));
        break;
      }
      case 1: {
        proto::Record r{};
        if (link.ReadSettings(r) == modlink::Error::None) {
          credits.Settings(r, kSettingsKind, module.lateWrites());
        }
        break;
      }
      case 2: {
        const modlink::WriteResult w = link.WriteVerified(values);
        if (kTrace) {
          std::fprintf(stderr, "write: %s, replied %d (%d), read back %d (%d)\n",
                       modlink::ErrorName(w.error), w.replied, w.reported[proto::kAddressPos],
                       w.readBack, w.held[proto::kAddressPos]);
        }
        if (w.replied) credits.Settings(w.reported, kWriteKind, module.lateWrites());
        // Read back: a settings request's answer, never the write's.
        if (w.readBack) credits.Settings(w.held, kSettingsKind, false);
        break;
      }
    }
  }
  return 0;
}
