#pragma once
// What the simulated module says: it collects the bytes that reach it into requests of the
// module protocol and answers each complete request.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/ModuleProfile.h"

namespace sim {

// Positions in the identity reply.
constexpr size_t kIdentityLength = 48;
constexpr size_t kEchoLength = 11;  // the request, echoed in the bytes before the model
constexpr size_t kModelOffset = 11, kModelLength = 15;
constexpr size_t kVersionOffset = 26, kVersionLength = 5;
constexpr size_t kSerialOffset = 31, kSerialLength = 15;

// The eight setting bytes, in their order on the wire.
enum SettingIndex { kRate, kParity, kAddress, kAirRate, kFreqHigh, kFreqLow, kChannel, kPower };
using Settings = std::array<uint8_t, 8>;
constexpr int kRateCount = 6;    // rate indexes 0..5: 1200 .. 38400
constexpr int kParityCount = 3;  // 0 None, 1 Even, 2 Odd

struct Identity {
  std::string model, version, serialNumber;
};

class SimModule {
 public:
  SimModule(const ModuleProfile& profile, const Identity& identity, const Settings& settings);

  // Takes bytes from the line and returns the replies to the requests they complete, in order.
  // Bytes that start no request are dropped one by one until a request header lines up.
  // A write request changes the settings at once; a rate or parity index outside its table
  // leaves that setting as it was.
  std::vector<std::vector<uint8_t>> Receive(const uint8_t* bytes, size_t count);
  // For each reply that the last Receive returned, in order: whether it answers a write.
  const std::vector<bool>& Writes() const { return repliesToWrites_; }

  // A module that refuses writes keeps its settings and answers a write with them.
  void RefuseWrites(bool refuse) { refuseWrites_ = refuse; }
  // A module that keeps its settings when a write comes and answers it with the values sent.
  void EchoWrites(bool echo) { echoWrites_ = echo; }
  // Whether a settings reply starts with the request's header.
  void EchoHeader(bool echo) { echo_ = echo; }

  // count bytes of line noise: never the settings tag, so that they never hold a record, unless
  // anyByte: then every value, the tag among them.
  std::vector<uint8_t> Noise(size_t count, bool anyByte = false);

  // Forgets an unfinished request, as when the line has been quiet too long.
  void DropPartial() { pending_.clear(); }
  bool HasPartial() const { return !pending_.empty(); }

  const Settings& settings() const { return settings_; }
  // How many whole write requests have reached it.
  size_t writesHeard() const { return writesHeard_; }
  // How many write requests it has answered (refused ones too).
  int writes() const { return writes_; }

  // The replies to the identify and the settings request, built from the current settings.
  std::vector<uint8_t> IdentityReply() const;
  std::vector<uint8_t> SettingsReply() const;

 private:
  // Answers the request at the front of pending_ and removes it. Returns false when more bytes
  // are needed; drops the first byte when it starts no request.
  bool TakeOne(std::vector<std::vector<uint8_t>>& replies);
  void ApplyWrite(const uint8_t* values);
  std::vector<uint8_t> Header() const;

  ModuleProfile profile_;
  Identity identity_;
  Settings settings_;
  std::vector<uint8_t> pending_;
  size_t writesHeard_ = 0;
  bool refuseWrites_ = false;
  int writes_ = 0;
  bool echoWrites_ = false;
  std::vector<bool> repliesToWrites_;
  bool echo_ = true;
  uint32_t noiseState_ = 12345;
};

}  // namespace sim
